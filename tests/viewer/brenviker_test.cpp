// Brenviker driven from another process as the operator uses it: files
// chosen in the open dialog, the panel's buttons, the video window, the
// settings dialog, and what lands in the registry and in the folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "tests/control/quillon_pe.h"
#include "tests/korvex/programfolder.h"
#include "tests/driver/guidriver.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/layoutshots.h"
#include "tests/support/osdline.h"
#include "tests/support/pacelog.h"
#include "tests/support/programfolder.h"
#include "tests/support/smalldisk.h"
#include "media/common/frame.h"
#include "viewer/Viewerids.h"

namespace {

using namespace guidriver;
namespace ids = viewerids;

// The bound of every wait: the open dialog of a loaded machine takes seconds to come.
constexpr int kWaitMs = 20000;
constexpr char kKey[] = "SOFTWARE\\QUORVANDEL\\BRENVIKER\\info";

std::string English(const char* id) { return testsupport::EnglishText("Brenviker", id); }

// Stream files of the test picture, named as recorders name them (channel 1).
const std::string kA = "20260101-120000-01000001.mp4", kB = "20260101-120010-01000001.mp4",
                  kC = "20260101-120020-01000001.mp4", kLong = "20260101-130000-01000001.mp4",
                  kRowFile = "20260101-160000-01000001.mp4";

std::string Streams() {
    const char* folder = std::getenv("KX_BRENVIKER_STREAMS");
    return std::string(folder ? folder : "") + "\\";
}

// The settings key's values as the program left them.
struct Values {
    bool keyExists = false;
    std::vector<std::pair<std::string, DWORD>> dwords;  // name, value (0xFFFFFFFF: missing or not a DWORD)
    std::string browser1 = "<missing>", browser2 = "<missing>";
};
Values ReadValues() {
    Values v;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
    v.keyExists = true;
    for (const char* name : {"jpeg1", "bmp1", "time1", "speed1", "name1", "info1"}) {
        DWORD type = 0, value = 0, size = sizeof value;
        const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                            ERROR_SUCCESS &&
                        type == REG_DWORD;
        v.dwords.push_back({name, ok ? value : 0xFFFFFFFFu});
    }
    for (auto [name, out] : {std::make_pair("Browser1", &v.browser1), std::make_pair("Browser2", &v.browser2)}) {
        char text[MAX_PATH] = {};
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            *out = text;
    }
    RegCloseKey(key);
    return v;
}

void DeleteSettings() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUORVANDEL"); }

class Brenviker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(quillon_test::Regsvr32(L"/s"), 0);
        DeleteSettings();
        dir_ = files_.Path();
        for (const std::string& name : {kA, kB, kC, kLong})
            ASSERT_TRUE(CopyFileA((Streams() + name).c_str(), (dir_ + name).c_str(), FALSE)) << Streams() + name;
    }
    void TearDown() override {
        if (app_.Valid() && app_.Running()) app_.Kill();
        DeleteSettings();
    }
    void Start() {
        app_ = Process::Start(exe_.empty() ? OwnFolder() + "Brenviker.exe" : exe_, "", dir_);
        ASSERT_TRUE(app_.Valid());
        WindowQuery q;
        q.cls = "TPanelForm";
        q.pid = app_.Pid();
        panel_ = WaitForWindow(q, 20000);
        ASSERT_NE(panel_, nullptr) << "no panel";
        q.cls = "TPlayForm";
        q.visibleOnly = false;
        video_ = WaitForWindow(q, kWaitMs);
        ASSERT_NE(video_, nullptr);
        ASSERT_TRUE(Sync(panel_));
    }
    HWND Ctl(int id, HWND form = nullptr) {
        ChildQuery q;
        q.id = id;
        HWND h = FindChild(form ? form : panel_, q);
        EXPECT_NE(h, nullptr) << "no control " << id;
        return h;
    }
    bool On(int id) { return IsEnabled(Ctl(id)); }
    std::string Text(int id) { return GetText(Ctl(id)); }
    void Press(int id) { ASSERT_TRUE(Click(Ctl(id))) << id; }
    // Chooses files in the open dialog by their names in the program's folder.
    void Choose(const std::vector<std::string>& names) {
        ClickAsync(Ctl(ids::kOpenFile));
        std::string line;
        for (const std::string& n : names) line += (names.size() > 1 ? "\"" + n + "\" " : n);
        ASSERT_TRUE(AnswerFileDialog(app_.Pid(), line, kWaitMs)) << "no open dialog";
        ASSERT_TRUE(Sync(panel_));
    }
    bool Playing() { return On(ids::kStop) && !On(ids::kPlay); }
    bool Stopped() { return On(ids::kPlay) && !On(ids::kStop) && !On(ids::kPause); }
    std::string AnswerBox() {
        MessageBoxInfo box;
        if (!WaitForMessageBox(app_.Pid(), box, kWaitMs)) return "no box";
        PressMessageBoxButton(box, "OK");
        WaitForWindowGone(box.hwnd, kWaitMs);
        return box.text;
    }
    // Opens the settings dialog; returns it.
    HWND OpenSettings() {
        ClickAsync(Ctl(ids::kSetting));
        HWND dialog = WaitForModal(panel_, kWaitMs);
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(ClassOf(dialog), "TSettingForm");
        return dialog;
    }

    // Starts the player with its settings' folder `folderControl` set to
    // `folder`, confirmed.
    void StartWithFolder(int folderControl, const std::string& folder) {
        ASSERT_NO_FATAL_FAILURE(Start());
        HWND dialog = OpenSettings();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(SetText(Ctl(folderControl, dialog), folder));
        ClickAsync(Ctl(ids::kConfirm, dialog));
        ASSERT_TRUE(WaitUntil([&] { return !IsShown(dialog); }, kWaitMs));
    }

    // Whether the record lamp shows this green, read from the screen: a box
    // over the panel may not have been painted away yet.
    bool LampIs(uint8_t green) {
        const RECT l = ScreenRect(Ctl(ids::kRecordLamp));
        const testsupport::Image img = testsupport::CaptureScreenRect(l.left, l.top, 1, 1);
        return !img.pixels.empty() && testsupport::Near(img.pixels[0], testsupport::Rgb(0, green, 0), 16);
    }

    // Playing a file, Record into the clip folder is refused: the box says
    // so, the record lamp stays dark and nothing records.
    void ExpectARecordRefusedInto(const std::string& clips) {
        ASSERT_NO_FATAL_FAILURE(StartWithFolder(ids::kClipFolder, clips));
        ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
        // The clip is named by the play time: the first frame's is there.
        ASSERT_TRUE(WaitUntil([&] { return Playing() && !Text(ids::kSecond).empty(); }, kWaitMs));
        auto dark = [&] { return LampIs(0x80); };
        ASSERT_TRUE(WaitUntil(dark, kWaitMs)) << "dark before";

        ClickAsync(Ctl(ids::kRecord));
        EXPECT_EQ(AnswerBox(), English("IDS_RECORD_FAILED"));
        ASSERT_TRUE(Sync(panel_));
        EXPECT_TRUE(WaitUntil(dark, kWaitMs) && testsupport::HoldsFor(500, dark)) << "the record lamp stays dark";
        EXPECT_TRUE(On(ids::kPause)) << "nothing records";
        EXPECT_TRUE(On(ids::kTrackBar));
        EXPECT_EQ(HintOf(Ctl(ids::kRecord)), English("IDD_CONTROL_RECORDER"));
        Press(ids::kStop);
    }

    testsupport::TempFolder files_{"brenviker"};
    std::string dir_;
    std::string exe_;  // the program started; empty: the one beside the tests
    Process app_;
    HWND panel_ = nullptr;
    HWND video_ = nullptr;
};

TEST_F(Brenviker, WithoutTheControlRegisteredTheErrorIsShownAndTheProgramEnds) {
    ASSERT_EQ(quillon_test::Regsvr32(L"/s /u"), 0);
    app_ = Process::Start(OwnFolder() + "Brenviker.exe", "", dir_);
    ASSERT_TRUE(app_.Valid());
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 20000)) << "no exception box";
    EXPECT_EQ(box.title, "Brenviker");
    // The box names what is missing and the step that registers it.
    std::string said = English("IDS_CONTROL_NOT_REGISTERED");
    ASSERT_NE(said.find("%s"), std::string::npos) << said;
    said.replace(said.find("%s"), 2, OwnFolder() + "Quillon.ocx");
    EXPECT_EQ(box.text, said + "\r\n\r\n(80040154)");
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    DWORD code = 1;
    EXPECT_TRUE(app_.WaitExit(kWaitMs, &code)) << "the program ends";
    ASSERT_EQ(quillon_test::Regsvr32(L"/s"), 0);
}

TEST_F(Brenviker, FirstStartWritesTheDefaultsAndUnsetFoldersAreNamed) {
    ASSERT_FALSE(ReadValues().keyExists);
    ASSERT_NO_FATAL_FAILURE(Start());
    const Values v = ReadValues();
    ASSERT_TRUE(v.keyExists);
    for (const auto& [name, value] : v.dwords) EXPECT_EQ(value, 1u) << name;
    EXPECT_EQ(v.browser1, "");
    EXPECT_EQ(v.browser2, "");
    // The empty state: only the file, settings and help buttons work.
    for (int id : {ids::kPlay, ids::kPause, ids::kStop, ids::kNext, ids::kFF, ids::kRecord, ids::kCamera,
                   ids::kFormerFile, ids::kNextFile, ids::kFullScreen, ids::kSound, ids::kTrackBar})
        EXPECT_FALSE(On(id)) << id;
    for (int id : {ids::kOpenFile, ids::kSetting, ids::kHelp}) EXPECT_TRUE(On(id)) << id;
    EXPECT_EQ(Text(ids::kPlayLampLabel), English("ID_PANEL_PLAYS"));

    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    for (int id : {ids::kRecord, ids::kCamera}) {
        ClickAsync(Ctl(id));
        EXPECT_EQ(AnswerBox(), English("IDD_M5")) << id;
    }
    EXPECT_EQ(testsupport::FilesIn(dir_).size(), 4u) << "nothing recorded";
}

TEST_F(Brenviker, ThreeFilesPlayInTurnThenTheListStopsAndPlaysAgain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kA, kB, kC}));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(video_); }, kWaitMs)) << "the video window shows";
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Text(ids::kFileNumber), "1");
    EXPECT_FALSE(On(ids::kFormerFile));
    EXPECT_TRUE(On(ids::kNextFile));
    EXPECT_EQ(Text(ids::kNoLabel), "1") << "channel 1 from the file's name";
    EXPECT_EQ(Text(ids::kPlaySpeed), English("IDS_SPEED_NORMAL"));
    // The record's type, quality and speed each stand clear of the next, in
    // the order of the header.
    EXPECT_EQ(Text(ids::kRecordType), English("IDS_TYPE_HAND"));
    EXPECT_EQ(Text(ids::kQuality), English("IDS_QUALITY_LOW"));
    {
        const RECT type = ScreenRect(Ctl(ids::kRecordType)), quality = ScreenRect(Ctl(ids::kQuality)),
                   speed = ScreenRect(Ctl(ids::kPlaySpeed));
        EXPECT_LT(type.right, quality.left) << "the type runs under the quality";
        EXPECT_LT(quality.right, speed.left) << "the quality runs under the speed";
        const RECT row = ScreenRect(GetParent(Ctl(ids::kPlaySpeed)));
        EXPECT_LE(speed.right, row.right) << "the speed runs off the panel";
    }
    EXPECT_EQ(Text(ids::kPlayLampLabel), English("IDD_CONTROL_PLAY"));
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(video_); }, kWaitMs)) << "bars of file 1";
    ASSERT_TRUE(WaitUntil([&] { return Text(ids::kFileNumber) == "2"; }, 20000)) << "file 2 follows";
    EXPECT_TRUE(On(ids::kFormerFile));
    EXPECT_TRUE(On(ids::kNextFile));
    ASSERT_TRUE(WaitUntil([&] { return Text(ids::kFileNumber) == "3"; }, 20000)) << "file 3 follows";
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(video_); }, kWaitMs)) << "bars of file 3";
    EXPECT_FALSE(On(ids::kNextFile));
    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, 20000)) << "the end of the list stops the panel";
    EXPECT_EQ(Text(ids::kFileNumber), "");
    EXPECT_EQ(Text(ids::kNoLabel), "");
    EXPECT_EQ(Text(ids::kSecond), "");
    EXPECT_EQ(TimerState(panel_, "Timer1"), 1) << "the timer stops";
    EXPECT_EQ(HintOf(Ctl(ids::kPlay)), English("IDD_CONTROL_PLAY"));

    Press(ids::kPlay);
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs)) << "Play plays the list again";
    EXPECT_EQ(Text(ids::kFileNumber), "1");
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(video_); }, kWaitMs));
    Press(ids::kStop);
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Text(ids::kPlaySpeed), "");
}

TEST_F(Brenviker, SpeedsSilenceTheSoundAndVolumeStepsStopAtTheEnds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    struct Case {
        int label;
        const char* text;
        bool sound;
    };
    const int labels[] = {ids::kSpeed1, ids::kSpeed2, ids::kSpeed4, ids::kSpeed12, ids::kSpeed14};
    for (const Case& c : {Case{ids::kSpeed2, "IDS_SPEED_TWICE", false}, Case{ids::kSpeed4, "IDS_SPEED_FOUR", false},
                          Case{ids::kSpeed12, "IDS_SPEED_HALF", false}, Case{ids::kSpeed14, "IDS_SPEED_THALF", false},
                          Case{ids::kSpeed1, "IDS_SPEED_NORMAL", true}}) {
        SCOPED_TRACE(c.text);
        HWND label = Ctl(c.label);
        RECT r = ScreenRect(label);
        MouseClick(label, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
        ASSERT_TRUE(WaitUntil([&] { return Text(ids::kPlaySpeed) == English(c.text); }, kWaitMs));
        for (int l : labels) EXPECT_EQ(On(l), l != c.label) << l;
        for (int id : {ids::kSound, ids::kSoundAdd, ids::kSoundLow}) EXPECT_EQ(On(id), c.sound) << id;
    }
    // From -3000: six steps up reach full volume, fourteen down silence.
    for (int i = 0; i < 6; ++i) Press(ids::kSoundAdd);
    EXPECT_FALSE(On(ids::kSoundAdd));
    EXPECT_TRUE(On(ids::kSoundLow));
    EXPECT_EQ(HintOf(Ctl(ids::kSoundAdd)), "100%");
    for (int i = 0; i < 20; ++i) {
        if (!On(ids::kSoundLow)) break;
        Press(ids::kSoundLow);
    }
    EXPECT_FALSE(On(ids::kSoundLow));
    EXPECT_EQ(HintOf(Ctl(ids::kSoundLow)), "0%");
    Press(ids::kSoundAdd);
    EXPECT_EQ(HintOf(Ctl(ids::kSoundAdd)), "5%");
    // Mute disables both steps; unmuting brings them back.
    Press(ids::kSound);
    EXPECT_FALSE(On(ids::kSoundAdd));
    EXPECT_FALSE(On(ids::kSoundLow));
    Press(ids::kSound);
    EXPECT_TRUE(On(ids::kSoundAdd));
    EXPECT_TRUE(On(ids::kSoundLow));
}

TEST_F(Brenviker, ClosingTheVideoWindowPausesAndPauseResumes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && IsShown(video_); }, kWaitMs));
    PostMessageA(video_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(video_); }, kWaitMs)) << "the window hides";
    ASSERT_TRUE(Sync(panel_));
    EXPECT_TRUE(On(ids::kPlay));
    EXPECT_EQ(HintOf(Ctl(ids::kPlay)), English("IDD_CONTROL_STEP"));
    EXPECT_EQ(HintOf(Ctl(ids::kPause)), English("IDD_CONTROL_PLAY"));
    EXPECT_EQ(Text(ids::kPlayLampLabel), English("IDD_CONTROL_PAUSE"));
    for (int id : {ids::kNext, ids::kFF, ids::kRecord, ids::kCamera, ids::kSpeed2, ids::kSound, ids::kSoundAdd})
        EXPECT_FALSE(On(id)) << id;
    EXPECT_TRUE(On(ids::kStop)) << "the file stays open";
    EXPECT_TRUE(IsWindow(video_)) << "only hidden";

    Press(ids::kPause);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(video_); }, kWaitMs)) << "Pause resumes and shows the window";
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Text(ids::kPlayLampLabel), English("IDD_CONTROL_PLAY"));
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(video_); }, kWaitMs));

    // Closed while paused: it only hides.
    Press(ids::kPause);
    ASSERT_TRUE(On(ids::kPlay));
    PostMessageA(video_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(video_); }, kWaitMs));
    EXPECT_TRUE(On(ids::kPlay));
    EXPECT_TRUE(On(ids::kStop));
}

TEST_F(Brenviker, SettingsApplyWritesAndDisablesItselfCancelWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    HWND apply = Ctl(ids::kApply, dialog);
    EXPECT_FALSE(IsEnabled(apply));
    EXPECT_TRUE(IsChecked(Ctl(ids::kBmp, dialog)));
    for (int id : {ids::kOsdTime, ids::kOsdRate, ids::kOsdName, ids::kOsdInfo}) EXPECT_TRUE(IsChecked(Ctl(id, dialog)));
    const std::string shots = dir_ + "shots";
    ASSERT_TRUE(SetText(Ctl(ids::kSnapshotFolder, dialog), shots));
    ASSERT_TRUE(Click(Ctl(ids::kOsdRate, dialog)));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(apply); }, kWaitMs)) << "a change enables Apply";
    ASSERT_TRUE(Click(apply));
    EXPECT_FALSE(IsEnabled(apply)) << "Apply disables itself";
    EXPECT_TRUE(IsShown(dialog)) << "the dialog stays";
    Values v = ReadValues();
    EXPECT_EQ(v.browser1, shots);
    EXPECT_EQ(v.browser2, "");
    EXPECT_EQ(v.dwords[3].second, 0u) << "speed1";
    EXPECT_EQ(v.dwords[2].second, 1u) << "time1";

    // Cancel after more changes writes nothing.
    ASSERT_TRUE(Click(Ctl(ids::kOsdTime, dialog)));
    ASSERT_TRUE(SetText(Ctl(ids::kClipFolder, dialog), dir_ + "clips"));
    ClickAsync(Ctl(ids::kCancel, dialog));
    ASSERT_TRUE(WaitForWindowGone(dialog, kWaitMs) || WaitUntil([&] { return !IsShown(dialog); }, kWaitMs));
    v = ReadValues();
    EXPECT_EQ(v.dwords[0].second, 0u) << "jpeg1";
    EXPECT_EQ(v.dwords[2].second, 1u) << "time1 unchanged";
    EXPECT_EQ(v.browser2, "") << "the clip folder was not written";

    // Shown again, the dialog reads the registry.
    dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsChecked(Ctl(ids::kOsdTime, dialog)));
    EXPECT_FALSE(IsChecked(Ctl(ids::kOsdRate, dialog)));
    EXPECT_EQ(GetText(Ctl(ids::kClipFolder, dialog)), "");
    ClickAsync(Ctl(ids::kConfirm, dialog));
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(dialog); }, kWaitMs));
}

// Escape cancels the settings as their Cancel button does: nothing is written.
TEST_F(Brenviker, EscapeCancelsTheSettings) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Click(Ctl(ids::kOsdRate, dialog)));
    ASSERT_TRUE(RealKeys(dialog, {VK_ESCAPE}));
    EXPECT_TRUE(WaitUntil([&] { return !IsShown(dialog); }, kWaitMs)) << "Escape left the settings open";
    EXPECT_EQ(ReadValues().dwords[3].second, 1u) << "speed1 unchanged";
}

TEST_F(Brenviker, SnapshotsAreBitmapsEvenWhenJpegIsChosen) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string shots = dir_ + "shots";
    ASSERT_TRUE(CreateDirectoryA(shots.c_str(), nullptr));
    HWND dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SetText(Ctl(ids::kSnapshotFolder, dialog), shots));
    ASSERT_TRUE(Click(Ctl(ids::kJpeg, dialog)));
    ClickAsync(Ctl(ids::kConfirm, dialog));
    ASSERT_TRUE(WaitUntil([&] { return !IsShown(dialog); }, kWaitMs));
    EXPECT_EQ(ReadValues().dwords[0].second, 1u) << "jpeg1";

    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));
    Press(ids::kCamera);
    std::vector<std::string> made;
    ASSERT_TRUE(WaitUntil([&] { return !(made = testsupport::FilesIn(shots)).empty(); }, kWaitMs));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].substr(made[0].size() - 4), ".bmp");
    EXPECT_TRUE(testsupport::ShowsColourBars(testsupport::LoadBmp(shots + "\\" + made[0])));
}

TEST_F(Brenviker, AFileEndingDuringAClipClosesIt) {
    const std::string clips = dir_ + "clips";
    ASSERT_TRUE(CreateDirectoryA(clips.c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(StartWithFolder(ids::kClipFolder, clips));

    ASSERT_NO_FATAL_FAILURE(Choose({kA, kB}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    Press(ids::kRecord);
    EXPECT_FALSE(On(ids::kPause)) << "no pause while a clip records";
    EXPECT_FALSE(On(ids::kTrackBar));
    EXPECT_EQ(HintOf(Ctl(ids::kRecord)), English("IDS_RECORD_BEGIN"));
    ASSERT_TRUE(WaitUntil([&] { return Text(ids::kFileNumber) == "2"; }, 20000)) << "file 2 follows";
    EXPECT_TRUE(On(ids::kPause)) << "Pause works again";
    EXPECT_TRUE(On(ids::kTrackBar));
    EXPECT_EQ(HintOf(Ctl(ids::kRecord)), English("IDD_CONTROL_RECORDER"));
    const std::vector<std::string> made = testsupport::FilesIn(clips);
    ASSERT_EQ(made.size(), 1u) << "one clip";
    EXPECT_GT(testsupport::ReadBytes(clips + "\\" + made[0]).size(), 256u) << "the clip holds frames";
    Press(ids::kStop);
}

// Seconds of the play time the panel shows ("HH  :  MM  :  SS"), -1 without one.
int ShownSeconds(const std::string& text) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d  :  %d  :  %d", &h, &m, &s) != 3) return -1;
    return h * 3600 + m * 60 + s;
}

TEST_F(Brenviker, AListPlayedAgainAfterItsEndPlaysAtTheSpeedItShows) {
    // How fast the engine plays is read from its pacing log: at 2X a
    // picture follows the one before after 20 ms of the engine's clock.
    testsupport::PaceLogFile log;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    HWND twice = Ctl(ids::kSpeed2);
    const RECT r = ScreenRect(twice);
    MouseClick(twice, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
    ASSERT_TRUE(WaitUntil([&] { return Text(ids::kPlaySpeed) == English("IDS_SPEED_TWICE"); }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, 40000)) << "the list ends";

    // The pictures of the second play are those its player logs from here on.
    std::map<std::string, size_t> before;
    for (const std::string& who : testsupport::PaceLogPlayers(log.path()))
        before[who] = testsupport::ReadPaceLog(log.path(), who).size();
    auto second_play = [&](const std::string& who) {
        std::vector<testsupport::PacedPicture> all = testsupport::ReadPaceLog(log.path(), who);
        return std::vector<testsupport::PacedPicture>(all.begin() + std::ptrdiff_t(std::min(before[who], all.size())), all.end());
    };
    // The longest run of pictures of the second play paced at 2X, 20 ms
    // apart. (Past a file's end the engine looks for data once a frame
    // time: those lines are no run at 2X and count for nothing.)
    auto run_at_twice = [&] {
        size_t best = 0;
        for (const std::string& who : testsupport::PaceLogPlayers(log.path())) {
            size_t run = 0;
            for (const testsupport::PacedPicture& p : second_play(who)) {
                run = p.interval_us == 20000 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    };

    Press(ids::kPlay);
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    EXPECT_EQ(Text(ids::kPlaySpeed), English("IDS_SPEED_TWICE"));
    EXPECT_FALSE(On(ids::kSpeed2));
    for (int id : {ids::kSound, ids::kSoundAdd, ids::kSoundLow}) EXPECT_FALSE(On(id)) << id << ": no sound at 2X";
    const int shown = ShownSeconds(Text(ids::kSecond));
    EXPECT_TRUE(WaitUntil([&] { return run_at_twice() >= 50; }, 4 * kWaitMs)) << "no second of pictures at 2X";
    for (const std::string& who : testsupport::PaceLogPlayers(log.path())) {
        const testsupport::PaceVerdict verdict = testsupport::JudgePace(second_play(who));
        EXPECT_TRUE(verdict.faults.empty()) << who << ": " << verdict.Text();
    }
    EXPECT_TRUE(WaitUntil([&] { return ShownSeconds(Text(ids::kSecond)) >= shown + 2; }, kWaitMs))
        << "the shown play time advances";
    Press(ids::kStop);
}

TEST_F(Brenviker, ARecordThatCannotStartLeavesTheLampOffAndSaysSo) {
    const std::string clips = dir_ + "no such folder";
    ASSERT_NO_FATAL_FAILURE(ExpectARecordRefusedInto(clips));
    EXPECT_FALSE(testsupport::Exists(clips));
}

// A filled small disk: a folder whose disk holds at most 64 KiB (the tmpfs
// the tests' setup mounts where it may), then a file that takes all it has.
class FullFolder {
public:
    explicit FullFolder(const std::string& folder) {
        ULARGE_INTEGER free{}, total{};
        if (!GetDiskFreeSpaceExA(folder.c_str(), &free, &total, nullptr) || total.QuadPart == 0 ||
            total.QuadPart > 64 * 1024)
            return;
        path_ = folder;
        HANDLE file = CreateFileA(Filler().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        const std::vector<char> block(4096, 'f');
        DWORD wrote = 0;
        for (int i = 0; i < 64 && WriteFile(file, block.data(), DWORD(block.size()), &wrote, nullptr) && wrote > 0; ++i) {
        }
        const DWORD error = GetLastError();
        CloseHandle(file);
        full_ = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    }
    ~FullFolder() {
        if (!path_.empty()) DeleteFileA(Filler().c_str());
    }
    bool Full() const { return full_; }
    const std::string& Path() const { return path_; }
    std::vector<std::string> Files() const { return testsupport::FilesIn(path_); }

private:
    std::string Filler() const { return path_ + "\\filler"; }
    std::string path_;
    bool full_ = false;
};

TEST_F(Brenviker, ARecordIntoAFullFolderLeavesTheLampOffNoFileAndSaysSo) {
    FullFolder full(Streams() + "full");
    if (full.Path().empty()) GTEST_SKIP() << "no small disk to fill: mounting one needs root";
    ASSERT_TRUE(full.Full()) << "the disk took every block";
    ASSERT_NO_FATAL_FAILURE(ExpectARecordRefusedInto(full.Path()));
    EXPECT_EQ(full.Files(), std::vector<std::string>{"filler"}) << "no empty clip";
}

using testsupport::NearlyFullDisk;

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                    uint32_t(b[at + 3]) << 24
                              : 0;
}

TEST_F(Brenviker, ASnapshotTheDiskCannotTakeWholeLeavesNoFileAndSaysSo) {
    // The picture of the test stream is a 405,558-byte BMP: a full disk
    // takes none of it, one with 300 KiB free a part.
    for (const uint64_t free : {uint64_t(0), uint64_t(300) << 10}) {
        SCOPED_TRACE(std::to_string(free) + " bytes free");
        NearlyFullDisk disk(free);
        ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
        ASSERT_NO_FATAL_FAILURE(StartWithFolder(ids::kSnapshotFolder, disk.Folder()));
        ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
        ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));

        ClickAsync(Ctl(ids::kCamera));
        EXPECT_EQ(AnswerBox(), English("IDS_SNAPSHOT_FAILED"));
        // No file, or none but a whole picture: a BMP's header says its size.
        for (const std::string& name : disk.Files()) {
            const std::vector<uint8_t> bytes = testsupport::ReadBytes(disk.Folder() + "\\" + name);
            ADD_FAILURE() << name << ": " << bytes.size() << " bytes, its header says " << U32At(bytes, 2);
        }
        Press(ids::kStop);
        app_.Kill();
    }
    // The same picture with room for it: one whole BMP.
    NearlyFullDisk roomy(600 << 10);
    ASSERT_TRUE(roomy.Ok());
    ASSERT_NO_FATAL_FAILURE(StartWithFolder(ids::kSnapshotFolder, roomy.Folder()));
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));
    Press(ids::kCamera);
    std::vector<std::string> made;
    ASSERT_TRUE(WaitUntil([&] { return !(made = roomy.Files()).empty(); }, kWaitMs));
    ASSERT_EQ(made.size(), 1u);
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(roomy.Folder() + "\\" + made[0]);
    EXPECT_EQ(U32At(bytes, 2), bytes.size());
    EXPECT_GT(bytes.size(), size_t(300) << 10);
    EXPECT_TRUE(testsupport::ShowsColourBars(testsupport::LoadBmp(roomy.Folder() + "\\" + made[0])));
    Press(ids::kStop);
}

TEST_F(Brenviker, AClipCutShortByAFullDiskStopsTellsAndKeepsWholeFramesUnderItsName) {
    NearlyFullDisk disk(64 << 10);
    ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
    ASSERT_NO_FATAL_FAILURE(StartWithFolder(ids::kClipFolder, disk.Folder()));
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && !Text(ids::kSecond).empty(); }, kWaitMs));
    Press(ids::kRecord);
    EXPECT_FALSE(On(ids::kPause)) << "a clip records";

    // The disk fills within seconds of the file's 30.
    EXPECT_EQ(AnswerBox(), English("IDS_RECORD_CUT"));
    ASSERT_TRUE(Sync(panel_));
    EXPECT_TRUE(WaitUntil([&] { return LampIs(0x80); }, kWaitMs)) << "the record lamp goes out";
    EXPECT_TRUE(On(ids::kPause)) << "nothing records";
    EXPECT_TRUE(On(ids::kTrackBar));
    EXPECT_EQ(HintOf(Ctl(ids::kRecord)), English("IDD_CONTROL_RECORDER"));
    EXPECT_TRUE(Playing()) << "the file plays on";

    // The clip under its own name, its frames whole up to its end.
    const std::vector<std::string> made = disk.Files();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), kLong.size()) << made[0];
    EXPECT_EQ(made[0].substr(made[0].size() - 4), ".mp4");
    const std::vector<uint8_t> clip = testsupport::ReadBytes(disk.Folder() + "\\" + made[0]);
    EXPECT_GT(clip.size(), size_t(16) << 10);
    EXPECT_LE(clip.size(), size_t(64) << 10);
    size_t at = 0, frames = 0;
    media::FRAME_HEADER h;
    while (at + media::kFrameHeaderSize <= clip.size() && media::DecodeFrameHeader(&clip[at], clip.size() - at, &h)) {
        at += media::kFrameHeaderSize + h.length;
        ++frames;
    }
    EXPECT_EQ(at, clip.size()) << "the clip ends with a whole frame (" << frames << " of them)";
    Press(ids::kStop);
}

TEST_F(Brenviker, TheThumbDraggedOffTheBarJumpsWhereItWasLetGo) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && ShownSeconds(Text(ids::kSecond)) >= 0; }, kWaitMs));
    HWND bar = Ctl(ids::kTrackBar);
    const int start = ShownSeconds(Text(ids::kSecond));
    ASSERT_LT(start % 60, 10) << "near the file's start";
    // The channel lies evenly in the bar: the thumb's centre shows 50 of
    // 0..100 in the middle of the bar.
    const RECT thumb = TrackBarThumb(bar);
    const RECT client = [&] { RECT c; GetClientRect(bar, &c); return c; }();
    const int middle = client.right / 2;

    ASSERT_TRUE(RealMouseDown(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
    EXPECT_EQ(CaptureOf(bar), bar) << "the bar holds the pointer";
    const int y_out = client.bottom + 40;
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE(RealMouseMove(bar, (thumb.left + thumb.right) / 2 +
                                           ((middle - (thumb.left + thumb.right) / 2) * step) / 8,
                                  (thumb.top + thumb.bottom) / 2 + ((y_out - (thumb.top + thumb.bottom) / 2) * step) / 8));
    EXPECT_NEAR(TrackBarPos(bar), 50, 2) << "the thumb follows the pointer off the bar";
    ASSERT_TRUE(RealMouseUp(bar, middle, y_out));
    EXPECT_EQ(CaptureOf(bar), nullptr);
    EXPECT_NEAR(TrackBarPos(bar), 50, 2);
    // Half of the 30-second file: the play time jumps to about 15 s.
    int shown = -1;
    EXPECT_TRUE(WaitUntil([&] {
        shown = ShownSeconds(Text(ids::kSecond));
        return shown % 60 >= 13 && shown % 60 <= 20;
    }, kWaitMs)) << "play time " << shown % 60;
    EXPECT_TRUE(WaitUntil([&] { return std::abs(TrackBarPos(bar) - 50) <= 8; }, kWaitMs))
        << "the bar follows the file from there";
    Press(ids::kStop);
}

// Hour of the play time the panel shows, -1 without one.
int ShownHour(const std::string& text) {
    const int s = ShownSeconds(text);
    return s < 0 ? -1 : s / 3600;
}

// A file of 2.4 GB: three recordings at their offsets (the hours 13, 14 and
// 15), holes between. Dragged and jumped, the panel reaches each of them.
TEST_F(Brenviker, TheWholeOfAFileOverTwoGigabytesIsReached) {
    const std::string kAt14 = "20260101-140000-01000001.mp4", kAt15 = "20260101-150000-01000001.mp4";
    const std::vector<uint8_t> a = testsupport::ReadBytes(Streams() + kLong);
    const std::vector<uint8_t> b = testsupport::ReadBytes(Streams() + kAt14);
    const std::vector<uint8_t> c = testsupport::ReadBytes(Streams() + kAt15);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const int64_t size = 2400000000;
    const int64_t b_at = 2150000000;  // just past 2 GiB
    const int64_t c_at = size - int64_t(c.size());
    const std::string big = kLong;  // in place of the 30-second file, which it begins with
    ASSERT_TRUE(quillon_test::WriteSparseFile(dir_ + big, size, {{0, a}, {b_at, b}, {c_at, c}}));
    // The hour of the recording a jump to a byte shows: the first at or after it.
    auto hourAt = [&](int64_t byte) { return byte <= 0 ? 13 : byte <= b_at ? 14 : byte <= c_at ? 15 : -1; };

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({big}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && ShownHour(Text(ids::kSecond)) == 13; }, kWaitMs));
    HWND bar = Ctl(ids::kTrackBar);
    // The thumb taken and moved until the bar shows a position in [low, high], then let go.
    auto dragTo = [&](int low, int high) {
        const RECT thumb = TrackBarThumb(bar);
        RECT client;
        GetClientRect(bar, &client);
        const int y = (thumb.top + thumb.bottom) / 2;
        if (!RealMouseDown(bar, (thumb.left + thumb.right) / 2, y)) return -1;
        // The channel lies evenly in the bar: first where the middle of the
        // range about lies, then a pixel at a time.
        int x = client.right * (low + high) / 200;
        RealMouseMove(bar, x, y);
        for (int moves = 0; moves < 100 && x > 0 && x < client.right; ++moves) {
            const int pos = TrackBarPos(bar);
            if (pos >= low && pos <= high) break;
            x += pos < low ? 1 : -1;
            if (!RealMouseMove(bar, x, y)) break;
        }
        const int pos = TrackBarPos(bar);
        RealMouseUp(bar, x, y);
        return pos;
    };
    struct Step {
        const char* what;
        int low, high;  // a drag's bar positions; 0, 0 for ">> 5%"
    };
    const Step steps[] = {
        {"dragged near the end", 97, 99},
        {"dragged back before the second recording", 86, 89},
        {">> 5% from there", 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int want = -1;
        if (s.high > 0) {
            const int pos = dragTo(s.low, s.high);
            ASSERT_GE(pos, s.low);
            ASSERT_LE(pos, s.high);
            want = hourAt(int64_t(pos) * size / 100);
        } else {
            // From the second recording, a twentieth of the file on is beyond it.
            want = hourAt(b_at + size / 20);
            Press(ids::kNext);
        }
        int hour = -1;
        EXPECT_TRUE(WaitUntil([&] { return (hour = ShownHour(Text(ids::kSecond))) == want; }, kWaitMs))
            << "shows the hour " << hour << ", not " << want;
    }
    Press(ids::kStop);
    DeleteFileA((dir_ + big).c_str());
}

TEST_F(Brenviker, PreviousAndNextFileMoveThroughTheList) {
    const std::string second = "20260101-130100-01000001.mp4", third = "20260101-130200-01000001.mp4";
    for (const std::string& name : {second, third})
        ASSERT_TRUE(CopyFileA((dir_ + kLong).c_str(), (dir_ + name).c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong, second, third}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    struct Step {
        int button;
        const char* number;
        bool former, next;
    };
    for (const Step& s : {Step{ids::kNextFile, "2", true, true}, Step{ids::kNextFile, "3", true, false},
                          Step{ids::kFormerFile, "2", true, true}, Step{ids::kFormerFile, "1", false, true}}) {
        SCOPED_TRACE(s.number);
        Press(s.button);
        EXPECT_EQ(Text(ids::kFileNumber), s.number);
        EXPECT_EQ(On(ids::kFormerFile), s.former);
        EXPECT_EQ(On(ids::kNextFile), s.next);
        EXPECT_TRUE(Playing());
    }
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(video_); }, kWaitMs));
    Press(ids::kStop);
}

// The engine's video window: the child of the control's window.
HWND VideoRenderer(HWND video) {
    ChildQuery control;
    control.cls = "QuillonCtrlWindow";
    HWND window = FindChild(video, control);
    return window ? FindChild(window, ChildQuery{}) : nullptr;
}

// A top-level window over the whole screen.
bool FillsTheScreen(HWND w) {
    const RECT r = ScreenRect(w);
    return IsWindow(w) && IsShown(w) && GetAncestor(w, GA_PARENT) == GetDesktopWindow() && r.left == 0 &&
           r.top == 0 && r.right == GetSystemMetrics(SM_CXSCREEN) && r.bottom == GetSystemMetrics(SM_CYSCREEN);
}

TEST_F(Brenviker, TheFullScreenButtonAndADoubleClickFillTheScreenWithTheVideo) {
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "the panel's button" : "a double click on the video");
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
        ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));
        HWND renderer = VideoRenderer(video_);
        ASSERT_NE(renderer, nullptr);
        ASSERT_FALSE(FillsTheScreen(renderer));
        EXPECT_TRUE(On(ids::kFullScreen));
        if (byButton) {
            Press(ids::kFullScreen);
        } else {
            const RECT r = ScreenRect(renderer);
            DoubleClick(renderer, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
        }
        ASSERT_TRUE(WaitUntil([&] { return FillsTheScreen(renderer); }, kWaitMs)) << "full screen";
        EXPECT_TRUE(WaitUntil([&] { return testsupport::ShowsColourBars(testsupport::CaptureScreen()); }, kWaitMs))
            << "the bars over the screen";
        EXPECT_TRUE(Playing());

        // A double click in full screen keeps it.
        DoubleClick(renderer, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
        ASSERT_TRUE(WaitForPostedTaken(panel_));
        ASSERT_TRUE(WaitForPostedTaken(panel_)) << "and what the video window passed on";
        EXPECT_TRUE(HoldsFor(500, [&] { return FillsTheScreen(renderer); }));
        EXPECT_TRUE(testsupport::ShowsColourBars(testsupport::CaptureScreen()));
        EXPECT_TRUE(Playing());
        app_.Kill();
    }
}

TEST_F(Brenviker, KorvexsLocalPlayButtonStartsIt) {
    korvextest::ProgramFolder korvex;
    ASSERT_TRUE(korvex.Ok());
    ASSERT_TRUE(CopyFileA((OwnFolder() + "Brenvik.exe").c_str(), (korvex.Path() + "Brenvik.exe").c_str(), FALSE));
    ASSERT_TRUE(testsupport::WriteFile(korvex.Path() + "Korvex.xml",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<HostBook Name=\"Site\" "
                                       "DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"15\" "
                                       "ThirdSoft=\"\" map=\"\" TimeSetInterval=\"1\">\r\n</HostBook>\r\n"));
    Process main = Process::Start(korvex.Exe(), "", korvex.Path());
    ASSERT_TRUE(main.Valid());
    WindowQuery q;
    q.cls = "TMainForm";
    q.pid = main.Pid();
    HWND form = WaitForWindow(q, 20000);
    ASSERT_NE(form, nullptr);
    ChildQuery button;
    button.id = mainids::kBrenvikBtn;
    HWND b = FindChild(form, button);
    ASSERT_NE(b, nullptr);
    RECT r;
    GetClientRect(b, &r);
    MouseClick(b, r.right / 2, r.bottom / 2);
    WindowQuery player;
    player.cls = "TPanelForm";
    HWND started = WaitForWindow(player, 20000);
    ASSERT_NE(started, nullptr) << "the player's panel did not appear";
    const DWORD pid = ProcessOf(started);
    EXPECT_NE(pid, main.Pid());
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (h) {
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
    }
    main.Kill();
}

// ---- what the panel and the picture show, by pixel

// The panel's texts: Tahoma of 8 points, as the panel's font is made.
HFONT PanelFont() {
    HDC screen = GetDC(nullptr);
    const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Tahoma");
}

bool Lit(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 64 || ((rgb >> 8) & 0xFF) > 64 || (rgb & 0xFF) > 64; }

// Lit pixels of a label's picture that its text, drawn alone in the panel's
// font on black, does not light: what is left of texts before it. (The
// panel's texts are drawn without smoothing: the same text lights the same
// pixels.)
int PixelsNotOfTheText(const testsupport::Image& shot, const std::string& text) {
    testsupport::Dib own(shot.width, shot.height);
    if (!own.Ok()) return -1;
    HFONT font = PanelFont();
    HGDIOBJ old = SelectObject(own.dc(), font);
    RECT all{0, 0, shot.width, shot.height};
    FillRect(own.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(own.dc(), TRANSPARENT);
    SetTextColor(own.dc(), RGB(0, 255, 0));
    DrawTextA(own.dc(), text.c_str(), -1, &all, DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX);
    GdiFlush();
    SelectObject(own.dc(), old);
    DeleteObject(font);
    int stray = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) stray += Lit(shot.At(x, y)) && !Lit(own.At(x, y));
    return stray;
}

int LitPixels(const testsupport::Image& img) {
    return static_cast<int>(std::count_if(img.pixels.begin(), img.pixels.end(), Lit));
}

bool SameImage(const testsupport::Image& a, const testsupport::Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The play time as the seconds go by shows each second's digits alone.
TEST_F(Brenviker, ThePlayTimeShowsNoDigitsOfTheSecondsBefore) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && ShownSeconds(Text(ids::kSecond)) >= 0; }, kWaitMs));
    const int first = ShownSeconds(Text(ids::kSecond));
    ASSERT_TRUE(WaitUntil([&] { return ShownSeconds(Text(ids::kSecond)) >= first + 3; }, kWaitMs))
        << "the play time moves on";
    Press(ids::kPause);
    HWND second = Ctl(ids::kSecond);
    // Paused, the text holds; read once the picture holds too.
    std::string text;
    testsupport::Image shot;
    ASSERT_TRUE(WaitUntil([&] {
        text = Text(ids::kSecond);
        shot = testsupport::CaptureClient(second);
        return Sync(panel_) && Text(ids::kSecond) == text && SameImage(testsupport::CaptureClient(second), shot);
    }, kWaitMs));
    ASSERT_GE(ShownSeconds(text), first + 3) << text;
    EXPECT_GT(LitPixels(shot), 20) << "the play time shows";
    EXPECT_EQ(PixelsNotOfTheText(shot, text), 0) << "pixels of earlier seconds in \"" << text << "\"";
    Press(ids::kStop);
}

// The end of the file empties the play time's row: nothing of the last time stays.
TEST_F(Brenviker, AfterTheFileEndsThePlayTimeRowIsEmpty) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kA}));
    HWND second = Ctl(ids::kSecond), upper = GetParent(second);
    // The row: from the play time's left edge to the panel's right, as high as the text.
    RECT row{};
    ASSERT_TRUE(WaitUntil([&] {
        if (ShownSeconds(Text(ids::kSecond)) < 0) return false;
        row = ScreenRect(second);
        return LitPixels(testsupport::CaptureClient(second)) > 20;
    }, kWaitMs)) << "the play time shows";
    row.right = ScreenRect(upper).right;
    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }, kWaitMs)) << "the file ends";
    EXPECT_EQ(Text(ids::kSecond), "");
    ASSERT_TRUE(Sync(panel_));
    int lit = -1;
    EXPECT_TRUE(WaitUntil([&] {
        lit = LitPixels(testsupport::CaptureScreenRect(row.left, row.top, row.right - row.left, row.bottom - row.top));
        return lit == 0;
    }, kWaitMs)) << lit << " pixels of the last play time stay";
}

// Relative luminance of a colour (sRGB), 0 to 1.
double Luminance(uint32_t rgb) {
    auto linear = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

// Contrast ratio of two colours, 1 (none) to 21 (black and white).
double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A label's picture: its ground (its commonest colour), its text's colour
// (the commonest of the pixels that reach a contrast ratio with the ground)
// and how many pixels reach that ratio.
struct LabelLook {
    uint32_t ground = 0, ink = 0;
    int text = 0;
};
LabelLook Look(const testsupport::Image& img, double ratio) {
    std::map<uint32_t, int> counts, inks;
    for (uint32_t p : img.pixels) ++counts[p];
    LabelLook look;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, look.ground = colour;
    for (uint32_t p : img.pixels)
        if (Contrast(p, look.ground) >= ratio) ++look.text, ++inks[p];
    most = 0;
    for (const auto& [colour, n] : inks)
        if (n > most) most = n, look.ink = colour;
    return look;
}

// Each speed of the dial shows its text, before and after the speed
// changes: the speeds to choose at the contrast that normal text needs to be
// read (4.5 to 1), the current one, which cannot be chosen, at least at the
// contrast of a control's parts (3 to 1), in a colour of its own.
TEST_F(Brenviker, TheSpeedDialsTextsStandOutFromTheirGround) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing(); }, kWaitMs));
    const int labels[] = {ids::kSpeed1, ids::kSpeed2, ids::kSpeed4, ids::kSpeed12, ids::kSpeed14};
    struct Round {
        int click;  // 0: none
        const char* text;
        int current;
    };
    for (const Round& round :
         {Round{0, "IDS_SPEED_NORMAL", ids::kSpeed1}, Round{ids::kSpeed12, "IDS_SPEED_HALF", ids::kSpeed12}}) {
        SCOPED_TRACE(round.text);
        if (round.click) {
            HWND label = Ctl(round.click);
            const RECT r = ScreenRect(label);
            MouseClick(label, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
            ASSERT_TRUE(WaitUntil([&] { return Text(ids::kPlaySpeed) == English(round.text); }, kWaitMs));
        }
        for (int id : labels) ASSERT_EQ(On(id), id != round.current) << id;
        ASSERT_TRUE(Sync(panel_));
        std::map<int, LabelLook> looks;
        auto good = [&](int id) {
            const LabelLook& look = looks[id];
            return look.text >= 6 && (id == round.current || look.ink != looks[round.current].ink);
        };
        auto readable = [&] {
            for (int id : labels)
                looks[id] = Look(testsupport::CaptureClient(Ctl(id)), id == round.current ? 3.0 : 4.5);
            return std::all_of(std::begin(labels), std::end(labels), good);
        };
        EXPECT_TRUE(WaitUntil(readable, kWaitMs));
        for (int id : labels)
            EXPECT_TRUE(good(id)) << "label " << id << (id == round.current ? " (current)" : "") << std::hex
                                  << ": ground " << looks[id].ground << ", text " << looks[id].ink << std::dec << ", "
                                  << looks[id].text << " pixels of text";
    }
    Press(ids::kStop);
}

// The picture at its own size: the video window's client area made so
// large that the engine's window is 352 x 288.
bool ShowPictureAtItsSize(HWND video, HWND renderer) {
    const RECT r = ScreenRect(renderer), w = ScreenRect(video);
    if (!SetWindowPos(video, nullptr, 0, 0, (w.right - w.left) + 352 - (r.right - r.left),
                      (w.bottom - w.top) + 288 - (r.bottom - r.top), SWP_NOMOVE | SWP_NOZORDER))
        return false;
    return WaitUntil([&] {
        const RECT now = ScreenRect(renderer);
        return now.right - now.left == 352 && now.bottom - now.top == 288;
    }, kWaitMs);
}

// The on-screen time and bit rate keep apart: blank columns between them.
TEST_F(Brenviker, TheOnScreenTimeAndBitRateKeepApart) {
    for (char digit = '1'; digit <= '9'; ++digit)
        ASSERT_EQ(testsupport::SystemFontWidth(std::string(1, digit)), testsupport::SystemFontWidth("0"))
            << "the time's width is that of any of the file's times";
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({kLong}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));
    HWND renderer = VideoRenderer(video_);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(ShowPictureAtItsSize(video_, renderer));
    testsupport::OsdTimeAndRate line;
    ASSERT_TRUE(WaitUntil([&] {
        const testsupport::Image picture = testsupport::CaptureClient(renderer);
        if (!testsupport::ShowsColourBars(picture)) return false;
        line = testsupport::ReadOsdTimeAndRate(picture, "2026-01-01 13:00:00");
        return line.found && line.rateStart > 0;
    }, kWaitMs)) << "the time and the bit rate show: " << line.Text();
    EXPECT_GE(line.rateStart - line.timeEnd - 1, 3) << line.Text();
    Press(ids::kStop);
}

// Columns of the picture's second line of on-screen text (rows 22 on) that
// differ from the bar under them.
int SecondLineTextColumns(const testsupport::Image& picture) {
    const int top = 22, bottom = 22 + 16, ground = 50;
    int columns = 0;
    for (int x = 0; x < picture.width && picture.height > ground; ++x) {
        const uint32_t bar = picture.At(x, ground);
        for (int y = top; y < bottom; ++y)
            if (!testsupport::Near(picture.At(x, y), bar, 48)) {
                ++columns;
                break;
            }
    }
    return columns;
}

// A file as the recorder keeps it, under its own name and with no header in
// front of its first frame: the channel comes from the frames, the type and
// quality, which nothing in it tells, show empty, and no bytes of a header
// that is not there show as text on the picture.
TEST_F(Brenviker, ARecordersOwnFileShowsWhatItsFramesTellAndNoHeaderBytes) {
    const std::string own = "rec-00010001.mp4";
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(Streams() + kLong);
    ASSERT_GT(bytes.size(), 200u);
    ASSERT_TRUE(bytes[0] == 0x55 && bytes[1] == 0xAA && bytes[2] == 0xAA && bytes[3] == 0x55)
        << "starts with the frame sync";
    ASSERT_TRUE(CopyFileA((dir_ + kLong).c_str(), (dir_ + own).c_str(), FALSE));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose({own}));
    ASSERT_TRUE(WaitUntil([&] { return Playing() && testsupport::ShowsColourBars(video_); }, kWaitMs));
    EXPECT_EQ(Text(ids::kNoLabel), std::to_string(bytes[12] + 1)) << "the first frame's channel";
    EXPECT_EQ(Text(ids::kRecordType), "");
    EXPECT_EQ(Text(ids::kQuality), "");
    HWND renderer = VideoRenderer(video_);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(ShowPictureAtItsSize(video_, renderer));
    int columns = -1;
    // The first line shows: the texts are drawn.
    ASSERT_TRUE(WaitUntil([&] {
        const testsupport::Image picture = testsupport::CaptureClient(renderer);
        if (!testsupport::ShowsColourBars(picture)) return false;
        columns = SecondLineTextColumns(picture);
        return testsupport::ReadOsdTimeAndRate(picture, "2026-01-01 13:00:00").found;
    }, kWaitMs));
    EXPECT_EQ(columns, 0) << "text on the second line";
    Press(ids::kStop);
}

// Every text of Brenviker's windows fits its control, in every shipped
// language: the program measures each form as it shows it, with each
// control's own font. The panel is measured while a file plays, when its
// rows show the file's texts.
struct LayoutCase {
    const char* name;
    bool settings;  // the settings dialog; else the panel
    const char* language;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BrenvikerLayout : public Brenviker, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // Brenviker from a program folder of its own: the language choice lies
    // beside its string library there.
    testsupport::ProgramFolder program_{"Brenviker.exe", "kx-brenviker-layout"};
};

TEST_P(BrenvikerLayout, EveryTextFitsItsControl) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(program_.Ok());
    ASSERT_TRUE(testsupport::WriteFile(program_.Path() + "language.ini",
                                       std::string("[Language]\r\nCurrent=") + c.language + "\r\n"));
    exe_ = program_.Exe();
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND form = panel_;
    if (c.settings) {
        form = OpenSettings();
        ASSERT_NE(form, nullptr);
    } else {
        ASSERT_NO_FATAL_FAILURE(Choose({kA}));
        ASSERT_TRUE(WaitUntil([&] { return Playing() && !Text(ids::kStartTime).empty(); }, kWaitMs));
    }
    ExpectLayoutFits(form, std::string("brenviker_") + c.name, c.name);
}

INSTANTIATE_TEST_SUITE_P(Forms, BrenvikerLayout,
                         ::testing::Values(LayoutCase{"panel_en", false, "English"},
                                           LayoutCase{"panel_de", false, "Deutsch"},
                                           LayoutCase{"settings_en", true, "English"},
                                           LayoutCase{"settings_de", true, "Deutsch"}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The file row of the lower panel: channel, start, end, record type,
// quality and speed. Each value ends before the next begins and the last
// keeps the row's left margin from the panel's right edge, both by the
// labels' places and by the text the panel shows, and each name of the
// header stands over its value. Checked in every shipped language with each
// of its type, quality and speed texts: five files whose names give the
// types and qualities, each played at another speed.
struct RowLanguage {
    const char* name;
    const char* choice;  // the language chosen beside the string library
    const char* file;    // its string file
};

void PrintTo(const RowLanguage& l, std::ostream* os) { *os << l.name; }

class BrenvikerRow : public Brenviker, public ::testing::WithParamInterface<RowLanguage> {
protected:
    testsupport::ProgramFolder program_{"Brenviker.exe", "kx-brenviker-row"};
    std::string Shipped(const char* id) { return testsupport::ShippedText(GetParam().file, "Brenviker", id); }
    void ExpectRowFits();
};

// Ink: a pixel that stands out from the panel's black ground at all.
constexpr double kInkContrast = 1.5;

// The columns of a band of rows of a picture that hold ink.
std::vector<bool> InkColumns(const testsupport::Image& img, int top, int bottom, uint32_t ground) {
    std::vector<bool> ink(static_cast<size_t>(img.width), false);
    for (int x = 0; x < img.width; ++x)
        for (int y = std::max(top, 0); y < std::min(bottom, img.height); ++y)
            if (Contrast(img.At(x, y), ground) >= kInkContrast) ink[static_cast<size_t>(x)] = true;
    return ink;
}

void BrenvikerRow::ExpectRowFits() {
    struct Field {
        int id;
        const char* name;
    };
    const Field fields[] = {{ids::kNoLabel, "channel"},  {ids::kStartTime, "start"}, {ids::kEndTime, "end"},
                            {ids::kRecordType, "type"}, {ids::kQuality, "quality"},  {ids::kPlaySpeed, "speed"}};
    constexpr int n = 6;
    ASSERT_TRUE(Sync(panel_));
    HWND row = GetParent(Ctl(ids::kPlaySpeed));
    ASSERT_NE(row, nullptr);
    RECT edge{};
    GetClientRect(row, &edge);
    auto inRow = [&](HWND w) {
        RECT r = ScreenRect(w);
        MapWindowPoints(nullptr, row, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT at[n];
    std::string texts[n];
    for (int i = 0; i < n; ++i) {
        HWND label = Ctl(fields[i].id);
        ASSERT_EQ(GetParent(label), row) << fields[i].name;
        texts[i] = Text(fields[i].id);
        ASSERT_FALSE(texts[i].empty()) << fields[i].name << " shows nothing";
        at[i] = inRow(label);
    }
    auto named = [&](int i) { return std::string(fields[i].name) + " \"" + texts[i] + "\""; };
    const int margin = at[0].left;
    for (int i = 0; i + 1 < n; ++i)
        EXPECT_LT(at[i].right, at[i + 1].left) << named(i) << " (to " << at[i].right << ") runs into " << named(i + 1)
                                               << " (from " << at[i + 1].left << ")";
    EXPECT_LE(at[n - 1].right, edge.right - margin)
        << named(n - 1) << " ends at " << at[n - 1].right << " of the panel's " << edge.right << " (margin " << margin
        << ")";

    // The picture: nothing else lies over the row.
    POINT corners[] = {{0, 0}, {edge.right - 1, 0}, {0, edge.bottom - 1}, {edge.right - 1, edge.bottom - 1}};
    for (POINT& p : corners) {
        ClientToScreen(row, &p);
        ASSERT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), panel_) << "another window covers the panel";
    }
    const testsupport::Image img = testsupport::CaptureClient(row);
    ASSERT_EQ(img.width, edge.right);
    int top = at[0].top, bottom = at[0].bottom;
    for (const RECT& r : at) top = std::min(top, static_cast<int>(r.top)), bottom = std::max(bottom, static_cast<int>(r.bottom));
    const uint32_t ground = img.At(edge.right - 1, edge.bottom - 1);
    const std::vector<bool> ink = InkColumns(img, top, bottom, ground);
    int first[n], last[n];
    for (int i = 0; i < n; ++i) {
        first[i] = last[i] = -1;
        for (int x = std::max(0, static_cast<int>(at[i].left)); x < std::min(img.width, static_cast<int>(at[i].right)); ++x)
            if (ink[static_cast<size_t>(x)]) {
                if (first[i] < 0) first[i] = x;
                last[i] = x;
            }
        EXPECT_GE(first[i], 0) << named(i) << ": no text shows in its place";
    }
    for (int x = 0; x < img.width; ++x) {
        if (!ink[static_cast<size_t>(x)]) continue;
        bool placed = false;
        for (const RECT& r : at) placed = placed || (x >= r.left && x < r.right);
        EXPECT_TRUE(placed) << "text at column " << x << " outside every value's place";
        if (!placed) break;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (last[i] >= 0 && first[i + 1] >= 0) {
            EXPECT_GE(first[i + 1] - last[i] - 1, 3) << "blank columns between " << named(i) << " and " << named(i + 1);
        }
    }
    int rightmost = -1;
    for (int x = 0; x < img.width; ++x)
        if (ink[static_cast<size_t>(x)]) rightmost = x;
    EXPECT_LT(rightmost, edge.right - margin) << "the row's text reaches column " << rightmost << " of "
                                              << edge.right;

    // The header: its names are runs of ink parted by five blank columns or
    // more (a name's letters stand closer), each starting at its value's place (a name's first stroke may
    // stand a blank and a pixel past it).
    HWND header = nullptr;
    for (HWND child : FindChildren(row, ChildQuery{}))
        if (inRow(child).bottom <= at[0].top) header = child;
    ASSERT_NE(header, nullptr) << "no header above the row";
    const RECT h = inRow(header);
    const std::vector<bool> headerInk = InkColumns(img, h.top, h.bottom, ground);
    std::vector<int> starts;
    int blanks = 5;
    for (int x = 0; x < img.width; ++x) {
        if (headerInk[static_cast<size_t>(x)]) {
            if (blanks >= 5) starts.push_back(x);
            blanks = 0;
        } else {
            ++blanks;
        }
    }
    ASSERT_EQ(starts.size(), static_cast<size_t>(n)) << "the header \"" << GetText(header) << "\"";
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(starts[static_cast<size_t>(i)], at[i].left - 1) << "the header's name over " << named(i);
        EXPECT_LE(starts[static_cast<size_t>(i)], at[i].left + 6) << "the header's name over " << named(i);
    }
}

TEST_P(BrenvikerRow, EachValueOfTheFileRowEndsBeforeTheNextAndThePanelsEdge) {
    const RowLanguage& language = GetParam();
    ASSERT_TRUE(program_.Ok());
    ASSERT_TRUE(testsupport::WriteFile(program_.Path() + "language.ini",
                                       std::string("[Language]\r\nCurrent=") + language.choice + "\r\n"));
    exe_ = program_.Exe();
    // Type i % 3 and quality i in the name (channel 16, a start with two
    // digits in each part); five minutes each, so a file plays on at four
    // times its speed while its speed is chosen and it is paused.
    const char* types[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"};
    const char* qualities[] = {"IDS_QUALITY_LOW", "IDS_QUALITY_NORMAL", "IDS_QUALITY_GOOD", "IDS_QUALITY_BETTER",
                               "IDS_QUALITY_BEST"};
    const int speedLabels[] = {ids::kSpeed1, ids::kSpeed2, ids::kSpeed4, ids::kSpeed12, ids::kSpeed14};
    const char* speeds[] = {"IDS_SPEED_NORMAL", "IDS_SPEED_TWICE", "IDS_SPEED_FOUR", "IDS_SPEED_HALF",
                            "IDS_SPEED_THALF"};
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20261228-23595%d-160%d0%d01.mp4", i, i % 3, i);
        names.push_back(name);
        ASSERT_TRUE(CopyFileA((Streams() + kRowFile).c_str(), (dir_ + name).c_str(), FALSE)) << name;
    }
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Choose(names));
    for (int i = 0; i < 5; ++i) {
        const std::string type = Shipped(types[i % 3]), quality = Shipped(qualities[i]), speed = Shipped(speeds[i]);
        SCOPED_TRACE(names[static_cast<size_t>(i)] + " at " + speed);
        if (i > 0) Press(ids::kNextFile);
        auto showsFile = [&] { return Text(ids::kRecordType) == type && Text(ids::kQuality) == quality; };
        ASSERT_TRUE(WaitUntil([&] { return Playing() && showsFile(); }, kWaitMs))
            << "shows " << Text(ids::kRecordType) << ", " << Text(ids::kQuality);
        if (Text(ids::kPlaySpeed) != speed) {
            HWND label = Ctl(speedLabels[i]);
            const RECT r = ScreenRect(label);
            MouseClick(label, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
            ASSERT_TRUE(WaitUntil([&] { return Text(ids::kPlaySpeed) == speed; }, kWaitMs))
                << "the speed shows " << Text(ids::kPlaySpeed);
        }
        // Paused, the file stays while the row is looked at.
        Press(ids::kPause);
        ASSERT_TRUE(WaitUntil([&] { return On(ids::kPlay) && On(ids::kStop); }, kWaitMs)) << "not paused";
        ASSERT_TRUE(showsFile()) << "the file ended before it was paused";
        testsupport::KeepShot(panel_, std::string("brenviker_row_") + language.name + "_" + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(ExpectRowFits());
    }
    Press(ids::kStop);
}

INSTANTIATE_TEST_SUITE_P(Languages, BrenvikerRow,
                         ::testing::Values(RowLanguage{"en", "English", "English.lng"},
                                           RowLanguage{"de", "Deutsch", "Deutsch.lng"}),
                         [](const ::testing::TestParamInfo<RowLanguage>& info) { return std::string(info.param.name); });

}  // namespace
