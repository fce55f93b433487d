// Every program of the suite follows a change of language at once, with its
// windows open: the operator chooses another language in the launcher beside
// the string library, and every text the program shows (window texts, column
// headers, tabs) is then a text of the new language's string file, none left
// from the old one. The programs are those the build makes with the form
// layer; each is opened as its operator opens it.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/alarmcentre/sentova_fixture.h"
#include "tests/control/quillon_pe.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/osdline.h"
#include "tests/support/programfolder.h"
#include "viewer/Viewerids.h"

namespace {

using namespace guidriver;

constexpr int kWaitMs = 20000;
// The callback message of the form layer's tray icons.
constexpr UINT kTrayCallback = WM_APP + 0x110;
// The player's file: five minutes, so it plays on through both changes.
const std::string kPlayed = "20260101-160000-01000001.mp4";

// The programs the build makes on the form layer, from the build itself.
std::vector<std::string> BuiltPrograms() {
    std::vector<std::string> out;
    std::stringstream list(KX_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) out.push_back(name);
    return out;
}

// The string section of each program, as it opens it.
std::string SectionOf(const std::string& program) { return program == "Vidrune" ? "vidrune" : program; }

// A text as it reads on screen: blanks trimmed, runs of them one blank (a
// header spaced out over its columns reads as its words).
std::string Words(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::set<std::string> WordsOf(const std::vector<std::string>& texts) {
    std::set<std::string> out;
    for (const std::string& t : texts) {
        const std::string w = Words(t);
        if (!w.empty()) out.insert(w);
    }
    return out;
}

struct Shown {
    std::string where;  // class and id of the window that shows it
    std::string text;
};

// Every text the process shows: the texts of its shown windows and their
// shown children, the headers of its list views and the tabs of its tab
// strips.
std::vector<Shown> ShownTexts(DWORD pid) {
    std::vector<Shown> out;
    WindowQuery q;
    q.pid = pid;
    auto add = [&](HWND w) {
        const std::string cls = ClassOf(w);
        const std::string where = cls + " #" + std::to_string(GetDlgCtrlID(w));
        if (cls != "Edit" && cls != "SysListView32" && cls != "SysTreeView32") out.push_back({where, GetText(w)});
        if (cls == "SysListView32")
            for (const std::string& c : ListViewColumns(w)) out.push_back({where + " column", c});
        if (cls == "SysTabControl32")
            for (const std::string& t : TabTexts(w)) out.push_back({where + " tab", t});
    };
    for (HWND top : FindTopWindows(q)) {
        if (ClassOf(top) == TOOLTIPS_CLASSA) continue;
        add(top);
        ChildQuery all;
        all.visibleOnly = true;
        for (HWND child : FindChildren(top, all))
            if (IsWindowVisible(child)) add(child);
    }
    return out;
}

// The shown texts that are texts of the old language's file and of no text
// of the new one: left over from before the change.
std::vector<Shown> LeftOver(DWORD pid, const std::set<std::string>& before, const std::set<std::string>& after,
                            int* inNew) {
    std::vector<Shown> out;
    *inNew = 0;
    for (const Shown& s : ShownTexts(pid)) {
        const std::string w = Words(s.text);
        if (after.count(w)) ++*inNew;
        else if (before.count(w)) out.push_back(s);
    }
    return out;
}

std::string Describe(const std::vector<Shown>& texts) {
    std::string out;
    for (const Shown& s : texts) out += "\n  " + s.where + ": \"" + s.text + "\"";
    return out;
}

// The player's video window: the child of the control's window.
HWND VideoRenderer(HWND video) {
    ChildQuery control;
    control.cls = "QuillonCtrlWindow";
    HWND window = FindChild(video, control);
    return window ? FindChild(window, ChildQuery{}) : nullptr;
}

// The picture's second line of on-screen text (the recorder's texts, then the
// file's quality and card number) ends at this column of the picture shown
// at its own size; -1: no text. A column holds text where a pixel of the
// line differs from the colour bar under it.
int SecondOsdLineEnd(const testsupport::Image& picture) {
    const int top = 22, bottom = 22 + 16, ground = 50;
    if (picture.height <= ground) return -1;
    int end = -1;
    for (int x = 0; x < picture.width; ++x) {
        const uint32_t bar = picture.At(x, ground);
        for (int y = top; y < bottom; ++y)
            if (!testsupport::Near(picture.At(x, y), bar, 48)) end = x;
    }
    return end;
}

// The id of a shown text among `ids` of the section in a string file.
std::string IdOf(const char* file, const char* section, const std::string& text, std::vector<const char*> ids) {
    for (const char* id : ids)
        if (testsupport::ShippedText(file, section, id) == text) return id;
    return std::string();
}

class LanguageSwitch : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override {
        if (app_.Valid() && app_.Running()) app_.Kill();
        if (GetParam() == "Brenviker") RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUORVANDEL");
        if (wsa_) WSACleanup();
    }

    // The program from a folder of its own, in `language`, with its windows
    // open as the operator opens them.
    void StartAndOpen(const std::string& language);
    // The operator chooses `language` in the launcher beside the string library.
    void Choose(const std::string& language);

    std::string Folder() const { return folder_->Path(); }
    void Launch(const std::string& args = "") {
        app_ = Process::Start(folder_->Exe(), args, Folder());
        ASSERT_TRUE(app_.Valid());
    }
    HWND WaitFor(const std::string& cls, bool visible = true) {
        WindowQuery q;
        q.cls = cls;
        q.visibleOnly = visible;
        HWND w = WaitForWindowOf(app_, q, kWaitMs);
        EXPECT_NE(w, nullptr) << WhyNoWindow(app_, GetParam() + ".exe") << " (" << cls << ")";
        return w;
    }

    // The player: the picture's second text line's end, when the file's
    // quality shows `quality` (its text in the language shown).
    void ExpectTheOsdShows(const std::string& quality, int germanEnd, const std::string& germanQuality);

    std::unique_ptr<testsupport::ProgramFolder> folder_;
    Process app_;
    HWND panel_ = nullptr, renderer_ = nullptr;
    bool wsa_ = false;
};

void LanguageSwitch::StartAndOpen(const std::string& language) {
    const std::string program = GetParam();
    if (program == "Korvex")
        folder_ = std::make_unique<korvextest::ProgramFolder>();
    else
        folder_ = std::make_unique<testsupport::ProgramFolder>(program + ".exe", "kx-language");
    ASSERT_TRUE(folder_->Ok());
    ASSERT_TRUE(testsupport::WriteFile(Folder() + "language.ini", "[Language]\r\nCurrent=" + language + "\r\n"));

    if (program == "Brenviker") {
        // A file plays: the panel's rows show its texts, the picture its own.
        ASSERT_EQ(quillon_test::Regsvr32(L"/s"), 0);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUORVANDEL");
        const char* streams = std::getenv("KX_BRENVIKER_STREAMS");
        const std::string& file = kPlayed;
        ASSERT_TRUE(CopyFileA((std::string(streams ? streams : "") + "\\" + file).c_str(), (Folder() + file).c_str(),
                              FALSE));
        ASSERT_NO_FATAL_FAILURE(Launch());
        HWND panel = panel_ = WaitFor("TPanelForm");
        ASSERT_NE(panel, nullptr);
        ChildQuery open;
        open.id = viewerids::kOpenFile;
        ClickAsync(FindChild(panel, open));
        ASSERT_TRUE(AnswerFileDialog(app_.Pid(), file, kWaitMs)) << "no open dialog";
        ChildQuery start;
        start.id = viewerids::kStartTime;
        ASSERT_TRUE(WaitUntil([&] { return !GetText(FindChild(panel, start)).empty(); }, kWaitMs)) << "nothing plays";
        // The picture at its own size, one screen pixel a picture pixel.
        HWND video = WaitFor("TPlayForm");
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return (renderer_ = VideoRenderer(video)) != nullptr; }, kWaitMs));
        const RECT r = ScreenRect(renderer_), w = ScreenRect(video);
        ASSERT_TRUE(SetWindowPos(video, nullptr, 0, 0, (w.right - w.left) + 352 - (r.right - r.left),
                                 (w.bottom - w.top) + 288 - (r.bottom - r.top), SWP_NOMOVE | SWP_NOZORDER));
        ASSERT_TRUE(WaitUntil([&] {
            const RECT now = ScreenRect(renderer_);
            return now.right - now.left == 352 && now.bottom - now.top == 288 &&
                   testsupport::ShowsColourBars(renderer_) &&
                   SecondOsdLineEnd(testsupport::CaptureClient(renderer_)) > 0;
        }, kWaitMs)) << "the picture shows no second line of text";
    } else if (program == "Sentova") {
        // Receiving, with the information window shown.
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        wsa_ = true;
        ASSERT_TRUE(CopyFileA((OwnFolder() + "Alarm.wav").c_str(), (Folder() + "Alarm.wav").c_str(), FALSE));
        const int port = sentovatest::FreeUdpPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(CreateDirectoryA((Folder() + "Sentova").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFile(Folder() + "Sentova\\settings.xml",
                                           sentovatest::SettingsXml(std::to_string(port), "5", "1")));
        ASSERT_NO_FATAL_FAILURE(Launch());
        HWND tray = WaitFor("TTrayIconWindow", false);
        HWND info = WaitFor("TFmAlarmInfo", false);
        ASSERT_TRUE(tray && info);
        ASSERT_TRUE(ChooseFromPopupMenu(
            app_.Pid(), [&] { PostMessageA(tray, kTrayCallback, 0, WM_LBUTTONUP); }, sentovatest::kShow,
            [&] { return IsShown(info); }, true))
            << "the information window did not open";
    } else if (program == "Korvex") {
        ASSERT_TRUE(testsupport::WriteFile(Folder() + "Korvex.xml",
                                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                           "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" "
                                           "VideoFormat=\"0\" OSD=\"15\" ThirdSoft=\"\" map=\"\" "
                                           "TimeSetInterval=\"1\">\r\n</HostBook>\r\n"));
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NE(WaitFor("TMainForm"), nullptr);
    } else if (program == "Horiq") {
        // The password grid over a host book of one recorder, from the tray menu.
        ASSERT_TRUE(testsupport::WriteFile(Folder() + "Korvex.xml",
                                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvex SystemName=\"Test\" "
                                           "TimeSetInterval=\"0\"><Host Name=\"a\" IP=\"127.0.0.1\" Port=\"5000\" "
                                           "Admin=\"\" num=\"1\"><channel Name=\"c1\"/></Host></Korvex>\r\n"));
        ASSERT_NO_FATAL_FAILURE(Launch());
        HWND tray = WaitFor("TTrayIconWindow", false);
        ASSERT_NE(tray, nullptr);
        WindowQuery grid;
        grid.cls = "TFmSetCircleMonitorPwd";
        grid.pid = app_.Pid();
        ASSERT_TRUE(ChooseFromPopupMenu(
            app_.Pid(), [&] { PostMessageA(tray, kTrayCallback, 0, WM_LBUTTONUP); }, 0,
            [&] { return !FindTopWindows(grid).empty(); }, true))
            << "the password grid did not open";
    } else {
        // The program's own window as it opens.
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_TRUE(WaitUntil([&] { return UiFormOf(app_.Pid()) != nullptr || !app_.Running(); }, kWaitMs));
        ASSERT_TRUE(app_.Running()) << WhyNoWindow(app_, program + ".exe");
    }
    HWND form = UiFormOf(app_.Pid());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Sync(form));
}

void LanguageSwitch::Choose(const std::string& language) {
    ASSERT_TRUE(CopyFileA((OwnFolder() + "SetLanguage.exe").c_str(), (Folder() + "SetLanguage.exe").c_str(), FALSE));
    Process launcher = Process::Start(Folder() + "SetLanguage.exe", "", Folder());
    ASSERT_TRUE(launcher.Valid());
    WindowQuery q;
    q.cls = "#32770";
    q.pid = launcher.Pid();
    HWND dialog = WaitForWindow(q, kWaitMs);
    ASSERT_NE(dialog, nullptr) << "the language dialog did not open";
    ChildQuery lq;
    lq.cls = "ListBox";
    HWND list = FindChild(dialog, lq);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> names = ListBoxItems(list);
    const auto chosen = std::find(names.begin(), names.end(), language);
    ASSERT_NE(chosen, names.end()) << "the dialog lists no " << language;
    ASSERT_TRUE(BringToFront(dialog, kWaitMs));
    RECT item{};
    const LRESULT wanted = chosen - names.begin();
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, WPARAM(wanted), reinterpret_cast<LPARAM>(&item)), LB_ERR);
    ASSERT_TRUE(RealClickForeign(list, item.left + 10, (item.top + item.bottom) / 2));
    ASSERT_TRUE(WaitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == wanted; }, kWaitMs));
    ChildQuery ok;
    ok.id = IDOK;
    HWND okButton = FindChild(dialog, ok);
    ASSERT_NE(okButton, nullptr);
    RECT r;
    GetClientRect(okButton, &r);
    ASSERT_TRUE(RealClickForeign(okButton, r.right / 2, r.bottom / 2));
    DWORD code = 0;
    ASSERT_TRUE(launcher.WaitExit(kWaitMs, &code)) << "the launcher stays";
    ASSERT_EQ(code, 1u) << "the launcher says the language did not change";
}

// From German to English and back: after each change every text shown is
// one of the new language, none is left of the old. The player's picture
// shows the file's quality in its text too: the text's line ends where the
// new language's quality name ends.
TEST_P(LanguageSwitch, EveryShownTextFollowsTheChosenLanguageAtOnce) {
    const std::string section = SectionOf(GetParam());
    const std::set<std::string> german = WordsOf(testsupport::ShippedSection("Deutsch.lng", section.c_str()));
    const std::set<std::string> english = WordsOf(testsupport::ShippedSection("English.lng", section.c_str()));
    ASSERT_FALSE(german.empty() || english.empty()) << "no section " << section;
    ASSERT_NO_FATAL_FAILURE(StartAndOpen("Deutsch"));
    int inNew = 0;
    ASSERT_TRUE(LeftOver(app_.Pid(), english, german, &inNew).empty() && inNew > 0)
        << "the program does not start in German";

    struct Step {
        const char* language;
        const char* fileBefore;
        const char* fileAfter;
        const std::set<std::string>& before;
        const std::set<std::string>& after;
    };
    for (const Step& step : {Step{"English", "Deutsch.lng", "English.lng", german, english},
                             Step{"Deutsch", "English.lng", "Deutsch.lng", english, german}}) {
        SCOPED_TRACE(std::string("to ") + step.language);
        // The picture's text before: the quality shown and where its line ends.
        std::string qualityId;
        int endBefore = -1, widthChange = 0;
        if (renderer_) {
            ChildQuery quality;
            quality.id = viewerids::kQuality;
            const std::string shown = GetText(FindChild(panel_, quality));
            qualityId = IdOf(step.fileBefore, "Brenviker", shown,
                             {"IDS_QUALITY_LOW", "IDS_QUALITY_NORMAL", "IDS_QUALITY_GOOD", "IDS_QUALITY_BETTER",
                              "IDS_QUALITY_BEST"});
            ASSERT_FALSE(qualityId.empty()) << "the quality \"" << shown << "\" is none of " << step.fileBefore;
            widthChange = testsupport::SystemFontWidth(testsupport::ShippedText(step.fileAfter, "Brenviker",
                                                                                qualityId.c_str())) -
                          testsupport::SystemFontWidth(shown);
            ASSERT_TRUE(WaitUntil([&] {
                const int a = SecondOsdLineEnd(testsupport::CaptureClient(renderer_));
                const int b = SecondOsdLineEnd(testsupport::CaptureClient(renderer_));
                endBefore = a;
                return a > 0 && a == b;
            }, kWaitMs));
        }
        ASSERT_NO_FATAL_FAILURE(Choose(step.language));
        std::vector<Shown> left;
        const bool followed = WaitUntil([&] {
            left = LeftOver(app_.Pid(), step.before, step.after, &inNew);
            return left.empty() && inNew > 0;
        }, kWaitMs);
        EXPECT_TRUE(followed) << "texts of the language before:" << Describe(left);
        if (renderer_ && widthChange != 0) {
            int end = -1;
            EXPECT_TRUE(WaitUntil([&] {
                end = SecondOsdLineEnd(testsupport::CaptureClient(renderer_));
                return std::abs(end - (endBefore + widthChange)) <= 1;
            }, kWaitMs)) << "the picture's text line ends at column " << end << ", was " << endBefore
                         << "; its quality " << qualityId << " in " << step.language << " would end it at "
                         << endBefore + widthChange;
        }
        ASSERT_TRUE(app_.Running());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, LanguageSwitch, ::testing::ValuesIn(BuiltPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
