// Horiq driven from another process: its tray menu, the password grid and
// the interval dialog, the recorders' clocks set on the simulator.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "suite/messages.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/programfolder.h"
#include "tests/support/recsim.h"
#include "tests/support/smalldisk.h"
#include "tests/support/wait.h"

namespace {

using namespace guidriver;
using testsupport::Recsim;

constexpr UINT kTrayCallback = WM_APP + 0x110;

std::string English(const char* id) { return testsupport::EnglishText("Horiq", id); }

std::string XmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// A password as the host book holds it for Horiq, worked out by the test: each
// of the first six printable bytes moves on by its place's step through the 95
// printable bytes; the rest stay.
std::string Stored(const std::string& password) {
    constexpr int kStep[6] = {37, 11, 74, 52, 23, 88};
    std::string out = password;
    for (size_t p = 0; p < out.size() && p < 6; ++p) {
        const int c = static_cast<unsigned char>(out[p]);
        if (c >= 0x20 && c <= 0x7E) out[p] = static_cast<char>(0x20 + (c - 0x20 + kStep[p]) % 95);
    }
    return out;
}

int64_t Seconds(const SYSTEMTIME& t) {
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    return int64_t((uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000000u);
}

// A loopback port that nobody listens on (it was free a moment ago).
int ClosedPort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    closesocket(s);
    return bound ? ntohs(a.sin_port) : 0;
}

ChildQuery Of(const char* cls, const char* text = "") {
    ChildQuery q;
    q.cls = cls;
    q.text = text;
    return q;
}

class Horiq : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        if (!Recsim::Present()) GTEST_SKIP() << "no simulator";
        // A Horiq an earlier test left running when that test was stopped from
        // outside would hold the one-copy mutex: this test's Horiq would end
        // at once without a word.
        KillProcessesNamed("Horiq.exe");
        ASSERT_TRUE(folder_.Ok());
        dir_ = folder_.Path();
    }
    void TearDown() override {
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
        WSACleanup();
    }
    void Book(const std::string& hosts, const std::string& interval = "0") {
        book_ = "<?xml version=\"1.0\" encoding=\"" + encoding_ + "\"?>\r\n<Korvex SystemName=\"Test\" TimeSetInterval=\"" + interval +
                "\">" + hosts + "</Korvex>\r\n";
        ASSERT_TRUE(testsupport::WriteFile(dir_ + "Korvex.xml", book_));
    }
    std::string Host(const std::string& name, int port, const std::string& password) {
        return Host(name, std::to_string(port), password);
    }
    std::string Host(const std::string& name, const std::string& port, const std::string& password) {
        return "<Host Name=\"" + name + "\" IP=\"127.0.0.1\" Port=\"" + port + "\" Admin=\"" +
               XmlText(Stored(password)) + "\" num=\"1\"><channel Name=\"c1\"/></Host>";
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForTray());
    }
    void Launch() {
        proc_ = Process::Start(dir_ + "Horiq.exe", "", dir_);
        ASSERT_TRUE(proc_.Valid());
    }
    void WaitForTray() {
        ASSERT_TRUE(WaitUntil([&] {
            WindowQuery q;
            q.cls = "TTrayIconWindow";
            q.pid = proc_.Pid();
            q.visibleOnly = false;
            const std::vector<HWND> w = FindTopWindows(q);
            tray_ = w.empty() ? nullptr : w[0];
            return tray_ != nullptr;
        }, 15000));
        WindowQuery q;
        q.cls = "THoriqForm";
        q.pid = proc_.Pid();
        q.visibleOnly = false;
        form_ = WaitForWindow(q, 5000);
        ASSERT_TRUE(form_ != nullptr);
    }
    // Chooses an item of the tray menu; done says when it took effect.
    bool Choose(int index, const std::function<bool()>& done) {
        return ChooseFromPopupMenu(
            proc_.Pid(), [&] { PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP); }, index, done, true);
    }
    HWND WaitForDialog(const char* cls) {
        WindowQuery q;
        q.cls = cls;
        q.pid = proc_.Pid();
        return WaitForWindow(q, 10000);
    }

    testsupport::ProgramFolder folder_{"Horiq.exe", "kx-horiq"};
    std::string dir_, book_, encoding_ = "UTF-8";
    Process proc_;
    HWND tray_ = nullptr, form_ = nullptr;
};

TEST_F(Horiq, StartSetsEveryRecordersClockAndReportsARefusal) {
    Recsim good, refusing;
    ASSERT_TRUE(good.Start("--password adminpw:3 --password abcdefgh:3"));
    ASSERT_TRUE(refusing.Start("--password other:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", good.port(), "adminpw") + Host("beta", refusing.port(), "abc") +
                                 Host("gamma", good.port(), "abcdefghij")));
    ASSERT_NO_FATAL_FAILURE(Start());

    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    ASSERT_TRUE(list != nullptr);
    EXPECT_EQ(ListViewRows(list), (std::vector<std::vector<std::string>>{
                                      {"alpha", "******"}, {"beta", "***"}, {"gamma", "******"}}));

    SYSTEMTIME before;
    GetLocalTime(&before);
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000));
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.text, "127.0.0.1: " + English("IDM_M4"));

    const std::string login = good.Wait("login type=1");
    EXPECT_NE(login.find("result=accepted"), std::string::npos)
        << login << " / " << good.Count("cmd=0x11f4") << " / " << good.Count("connect");
    const std::string set = good.Wait("set-time");
    ASSERT_FALSE(set.empty());
    SYSTEMTIME t{};
    const std::string v = testsupport::Field(set, "value");
    ASSERT_EQ(std::sscanf(v.c_str(), "%hu-%hu-%huT%hu:%hu:%hu", &t.wYear, &t.wMonth, &t.wDay, &t.wHour, &t.wMinute,
                          &t.wSecond), 6) << set;
    EXPECT_LE(std::llabs(Seconds(t) - Seconds(before)), 2) << set;
    // The login's bytes: type 1, seven password characters and one zero.
    EXPECT_FALSE(good.Wait("cmd=0x11f4 hex=000011f40001**************00").empty());
    EXPECT_FALSE(refusing.Wait("cmd=0x11f4 hex=000011f40001******0000000000").empty());
    EXPECT_EQ(refusing.Count("set-time"), 0);
    PressMessageBoxButton(box, "OK");
    // The next host after the box: ten characters send their first eight.
    EXPECT_FALSE(good.Wait("cmd=0x11f4 hex=000011f40001****************").empty());
    EXPECT_TRUE(WaitUntil([&] { return good.Count("set-time") == 2; }, 20000));

    // The stored passwords are written back in their stored form.
    std::string now;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Korvex.xml", now));
    EXPECT_NE(now.find("Admin=\"" + XmlText(Stored("adminpw")) + "\""), std::string::npos) << now;
}

// A text of the string file with its marks ("%d", "%s") filled in turn.
std::string Filled(std::string text, const std::vector<std::string>& values) {
    size_t from = 0;
    for (const std::string& v : values) {
        size_t at = from;
        while ((at = text.find('%', at)) != std::string::npos && text.compare(at, 2, "%d") != 0 &&
               text.compare(at, 2, "%s") != 0)
            ++at;
        if (at == std::string::npos) return text + " [no mark for " + v + "]";
        text.replace(at, 2, v);
        from = at + v.size();
    }
    return text;
}

// A local log entry's text: what follows the 19-character stamp and its "/".
std::string LogEntry(const std::string& path, int n) {
    char value[1024] = {};
    GetPrivateProfileStringA("RUNTIME", ("log" + std::to_string(n)).c_str(), "", value, sizeof value, path.c_str());
    const std::string v = value;
    return v.size() > 20 && v[19] == '/' ? v.substr(20) : "[not an entry: " + v + "]";
}

class HoriqRefusals : public Horiq, public ::testing::WithParamInterface<const char*> {};

// Each refused login is told with its reason in the program's language: the
// text the status names, the status itself where it names none, and what
// went wrong with a reply cut short or naming no reason. Status 2 says
// nothing. A recorder nobody answers for costs a failed connect and no box,
// and the local log names it after the pass.
TEST_P(HoriqRefusals, EachRefusalIsToldWithItsReasonAndAnUnreachedRecorderIsLogged) {
    const std::string language = GetParam();
    const std::string file = language + ".lng";
    const auto text = [&](const char* id) { return testsupport::ShippedText(file.c_str(), "Horiq", id); };
    const std::string statusText = text("IDM_LOGIN_REFUSED_STATUS");
    struct Case {
        const char* name;
        const char* fault;
        std::string reason;  // empty: no box
    };
    const std::vector<Case> cases = {
        {"busy", "login.refuse=2", ""},
        {"full", "login.refuse=4", text("IDM_M2")},
        {"odd", "login.refuse=7", Filled(statusText, {"7"})},
        {"new", "login.refuse=300", Filled(statusText, {"300"})},
        {"garbled", "login.wrong-reply", text("IDM_LOGIN_UNREADABLE")},
        {"cut", "login.close-mid-reply", text("IDM_LOGIN_CUT")},
    };
    std::vector<std::unique_ptr<Recsim>> sims;
    std::string hosts;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        sims.push_back(std::make_unique<Recsim>());
        ASSERT_TRUE(sims.back()->Start("--password pw:3")) << c.name;
        ASSERT_EQ(sims.back()->Control(std::string("fault ") + c.fault).rfind("ok", 0), 0u) << c.name;
        hosts += Host(c.name, sims.back()->port(), "pw");
        if (!c.reason.empty()) expected.push_back("127.0.0.1: " + c.reason);
    }
    const int closed = ClosedPort();
    ASSERT_GT(closed, 0);
    Recsim good;
    ASSERT_TRUE(good.Start("--password pw:3"));
    hosts += Host("off", closed, "pw") + Host("good", good.port(), "pw");
    ASSERT_NO_FATAL_FAILURE(Book(hosts));
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "language.ini", "[Language]\r\nCurrent=" + language + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", text("IDS_POPMENU_START").c_str())), 10000));
    std::vector<std::string> texts;
    for (size_t i = 0; i < expected.size(); ++i) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000)) << i;
        texts.push_back(box.text);
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    }
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(sims.back()->Wait("fault").empty());
    EXPECT_FALSE(good.Wait("set-time").empty());
    EXPECT_EQ(sims.front()->Count("result=refused status=2"), 1);

    // The pass's trace: the clocks set of all, and the recorder not reached.
    const std::string log = dir_ + "LocalLog.ini";
    const std::string entry = Filled(text("IDM_CLOCKS_SET"), {"1", std::to_string(cases.size() + 2)}) + "; " +
                              Filled(text("IDM_CLOCKS_NOT_REACHED"), {"off"});
    ASSERT_TRUE(WaitUntil([&] { return GetPrivateProfileIntA("RUNTIMETOTAL", "Total", 0, log.c_str()) > 0; }, 20000))
        << "no entry in " << log;
    EXPECT_EQ(LogEntry(log, 0), entry);
    EXPECT_EQ(GetPrivateProfileIntA("RUNTIMETOTAL", "Total", 0, log.c_str()), 1);
    MessageBoxInfo none;
    EXPECT_FALSE(WaitForMessageBox(proc_.Pid(), none, 1000));
}

INSTANTIATE_TEST_SUITE_P(Languages, HoriqRefusals, ::testing::Values("English", "Deutsch"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_F(Horiq, APortThatIsNoNumberEndsThePassStartedWithStartAndTheTimer) {
    // Found at once (first host) or once the pass is under way (second host).
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first host" : "second host");
        Recsim good;
        ASSERT_TRUE(good.Start("--password pw:3"));
        const std::string bad = Host("bad", "12ab", "pw"), reachable = Host("good", good.port(), "pw");
        ASSERT_NO_FATAL_FAILURE(Book(first ? bad + reachable : reachable + bad));
        ASSERT_NO_FATAL_FAILURE(Start());
        HWND grid = nullptr;
        ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
        ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000));
        EXPECT_NE(box.text.find("'12ab'"), std::string::npos) << box.text;
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
        EXPECT_EQ(TimerState(form_, "Horiqr"), 1);
        ASSERT_TRUE(OpenPopupMenu(proc_.Pid(), [&] { PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP); }) !=
                    nullptr);
        const std::vector<PopupItem> items = PopupItems(form_);
        ASSERT_FALSE(items.empty());
        EXPECT_FALSE(items[0].checked);
        ClosePopupMenu(WaitForPopupMenu(proc_.Pid()));
        // The hosts before the bad one had their pass; none after it.
        EXPECT_EQ(good.Count("set-time"), first ? 0 : 1);
        proc_.Kill();
    }
}

TEST_F(Horiq, TheGridTakesTypedPasswordsBehindItsStars) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password abcx:3 --password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "abc") + Host("beta", rec.port(), "")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    HWND start = FindChild(grid, Of("Button", "Start"));
    ASSERT_TRUE(list && start);
    EXPECT_EQ(ListViewRows(list), (std::vector<std::vector<std::string>>{{"alpha", "***"}, {"beta", ""}}));

    // An empty password keeps the grid open.
    ClickAsync(start);
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 10000));
    EXPECT_EQ(box.text, English("IDM_M125"));
    // An error, as its title and its icon both say.
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(BoxIcon(box.hwnd), "error");
    PressMessageBoxButton(box, "OK");
    ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    EXPECT_TRUE(IsShown(grid));

    // A character typed after the stars follows the stored ones.
    ASSERT_TRUE(SelectListViewRow(list, 0));
    HWND edit = FindChild(list, Of("Edit"));
    ASSERT_TRUE(edit != nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsShown(edit) && GetText(edit) == "***"; }, 5000)) << GetText(edit);
    TypeText(edit, "x");
    EXPECT_TRUE(WaitUntil([&] { return ListViewRows(list)[0][1] == "****"; }, 5000));
    EXPECT_EQ(GetText(edit), "****");
    ASSERT_TRUE(SelectListViewRow(list, 1));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(edit) && GetText(edit).empty(); }, 5000));
    TypeText(edit, "pw");
    EXPECT_TRUE(WaitUntil([&] { return ListViewRows(list)[1][1] == "**"; }, 5000));

    ASSERT_TRUE(Click(start, 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));
    EXPECT_TRUE(WaitUntil([&] { return rec.Count("set-time") == 2; }, 20000));
    EXPECT_EQ(rec.Count("result=accepted"), 2);
    std::string now;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Korvex.xml", now));
    EXPECT_NE(now.find("Admin=\"" + XmlText(Stored("abcx")) + "\""), std::string::npos) << now;
    EXPECT_NE(now.find("Admin=\"" + XmlText(Stored("pw")) + "\""), std::string::npos) << now;
}

// The password dialog worked with keys alone: Tab reaches Start, and Enter
// presses it although the dialog has no default button.
TEST_F(Horiq, EnterPressesTheFocusedStartButton) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND start = FindChild(grid, Of("Button", "Start"));
    ASSERT_TRUE(start != nullptr);
    for (int i = 0; i < 6 && FocusOf(grid) != start; ++i) ASSERT_TRUE(RealKeys(grid, {VK_TAB}));
    ASSERT_EQ(FocusOf(grid), start) << "Tab does not reach Start";
    ASSERT_TRUE(RealKeys(grid, {VK_RETURN}));
    EXPECT_TRUE(WaitForWindowGone(grid, 10000));
    EXPECT_FALSE(rec.Wait("set-time").empty()) << "Enter on Start set no clock";
}

// The grid shows where the keyboard stands as it opens: it has the focus and
// its first row the focus cue, which goes when the focus leaves it; no row is
// chosen (a chosen row opens its password's editor).
TEST_F(Horiq, ThePasswordGridOpensWithTheFocusCueOnItsFirstRow) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "pw") + Host("beta", rec.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    HWND start = FindChild(grid, Of("Button", "Start"));
    ASSERT_TRUE(list && start);
    EXPECT_TRUE(WaitForFocus(list)) << "focus on " << ClassOf(FocusOf(grid));
    EXPECT_TRUE(WaitUntil(
        [&] { return SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) == 0; }, 5000))
        << "no row has the focus cue";
    EXPECT_EQ(ListViewSelected(list), -1);
    ASSERT_TRUE(PaintNow(grid));
    const testsupport::Image focused = CaptureClient(list);
    ASSERT_FALSE(focused.Empty());
    ASSERT_TRUE(RealKeys(grid, {VK_TAB}));
    ASSERT_TRUE(WaitForFocus(start));
    // The cue was drawn: the list looks otherwise once it has gone.
    EXPECT_TRUE(WaitUntil([&] { return CaptureClient(list).pixels != focused.pixels; }, 5000))
        << "the list looked the same with the focus as without";
    EXPECT_EQ(ListViewSelected(list), -1);
}

// The tray menu opens on a click of either button.
TEST_F(Horiq, EitherButtonOnTheTrayIconOpensItsMenu) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Way {
        const char* name;
        UINT down, up;
    };
    const Way ways[] = {{"left", WM_LBUTTONDOWN, WM_LBUTTONUP}, {"right", WM_RBUTTONDOWN, WM_RBUTTONUP}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        HWND grid = nullptr;
        ASSERT_TRUE(ChooseFromPopupMenu(
            proc_.Pid(),
            [&] {
                PostMessageA(tray_, kTrayCallback, 0, w.down);
                PostMessageA(tray_, kTrayCallback, 0, w.up);
            },
            0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }, true))
            << "no menu";
        PostMessageA(grid, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsShown(grid); }, 10000));
    }
}

TEST_F(Horiq, ASilentRecorderLeavesTheMenuAnsweringAndExitEndsAtOnce) {
    Recsim silent;
    ASSERT_TRUE(silent.Start(""));
    const std::string armed = silent.Control("fault login.silent always");
    ASSERT_EQ(armed.rfind("ok", 0), 0u) << armed;
    ASSERT_NO_FATAL_FAILURE(Book(Host("quiet", silent.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_FALSE(silent.Wait("cmd=0x11f4").empty());
    // The window answers while the pass waits on the recorder: a window held
    // by the pass would answer only once it gave the recorder up.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(AnswersWhile(form_, [&] { return silent.Count("disconnect reason=silent") == 0; }))
            << "look " << i + 1 << " was answered only after the pass gave the recorder up";
        Sleep(50);
    }
    ASSERT_TRUE(Choose(2, [&] { return !proc_.Running(); }));
    DWORD code = 1;
    EXPECT_TRUE(proc_.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(Horiq, TheIntervalDialogKeepsItsChoiceInTheHostBook) {
    ASSERT_NO_FATAL_FAILURE(Book("<Host Name=\"a\" IP=\"127.0.0.1\" Port=\"5000\" Admin=\"\"/>", "2"));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    HWND rb3 = FindChild(dlg, Of("Button", "2 hours"));
    HWND rb4 = FindChild(dlg, Of("Button", "5 hours"));
    ASSERT_TRUE(rb3 && rb4);
    EXPECT_TRUE(WaitUntil([&] { return IsChecked(rb3); }, 5000));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "Cancel"))));
    ASSERT_TRUE(WaitForWindowGone(dlg));
    std::string now;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Korvex.xml", now));
    EXPECT_EQ(now, book_);

    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    rb4 = FindChild(dlg, Of("Button", "5 hours"));
    ASSERT_TRUE(Click(rb4));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "OK"))));
    ASSERT_TRUE(WaitForWindowGone(dlg));
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Korvex.xml", now));
    EXPECT_NE(now.find("TimeSetInterval=\"3\""), std::string::npos) << now;
    EXPECT_NE(now.find("SystemName=\"Test\""), std::string::npos) << now;

    // A value that is no interval code opens on 30 minutes.
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "Korvex.xml", book_.replace(book_.find("TimeSetInterval=\"2\""), 19,
                                                                          "TimeSetInterval=\"9\"")));
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return IsChecked(FindChild(dlg, Of("Button", "30 minutes"))); }, 5000));
    EXPECT_FALSE(IsChecked(FindChild(dlg, Of("Button", "2 hours"))));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "Cancel"))));
    ASSERT_TRUE(WaitForWindowGone(dlg));

    // A second copy ends at once without a window.
    Process second = Process::Start(dir_ + "Horiq.exe", "", dir_);
    DWORD code = 1;
    EXPECT_TRUE(second.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
}


std::string Read(const std::string& path) {
    std::string bytes;
    testsupport::ReadFile(path, bytes);
    return bytes;
}

// Replaces the first `from` of the file's bytes, as another program editing the
// host book would.
bool Edit(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = Read(path);
    const size_t at = bytes.find(from);
    if (at == std::string::npos) return false;
    bytes.replace(at, from.size(), to);
    return testsupport::WriteFile(path, bytes);
}

// A listening socket whose accept queue is full: a further connect to it
// never completes.
class FullListener {
public:
    bool Open() {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return false;
        }
        port_ = ntohs(a.sin_port);
        for (int i = 0; i < 16; ++i) {
            SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            queued_.push_back(c);
            u_long nonblocking = 1;
            ioctlsocket(c, FIONBIO, &nonblocking);
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fd_set w;
            FD_ZERO(&w);
            FD_SET(c, &w);
            timeval tv{1, 0};
            if (select(0, nullptr, &w, nullptr, &tv) == 0) return true;  // this one waits: the queue is full
        }
        return false;
    }
    ~FullListener() {
        for (SOCKET c : queued_) closesocket(c);
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
    }
    int port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    std::vector<SOCKET> queued_;
    int port_ = 0;
};

TEST_F(Horiq, AHundredHostsAreListedAndTheRestKeepTheirStoredPasswords) {
    // Rows 1-99 wait on a port nobody listens on; row 100 and host 120 are
    // recorders, so the pass is seen to reach the last row and to go on past
    // the grid with the password the book holds.
    Recsim last, deep;
    ASSERT_TRUE(last.Start("--password p100:3"));
    ASSERT_TRUE(deep.Start("--password deep:3"));
    const int closed = ClosedPort();
    ASSERT_GT(closed, 0);
    // Host 1's Admin was written by other means; 8 characters long.
    const std::string foreign = "Wq7:Tz12";
    std::string hosts = "<Host Name=\"h1\" IP=\"127.0.0.1\" Port=\"" + std::to_string(closed) + "\" Admin=\"" + foreign +
                        "\" num=\"1\"><channel Name=\"c1\"/></Host>";
    for (int i = 2; i <= 99; ++i) hosts += Host("h" + std::to_string(i), closed, "p" + std::to_string(i));
    hosts += Host("h100", last.port(), "p100");
    std::vector<std::string> kept;
    for (int i = 101; i <= 119; ++i) {
        kept.push_back("Admin=\"k" + std::to_string(i) + "&amp;~ z\"");
        hosts += "<Host Name=\"h" + std::to_string(i) + "\" IP=\"127.0.0.1\" Port=\"" + std::to_string(closed) + "\" " +
                 kept.back() + " num=\"1\"><channel Name=\"c1\"/></Host>";
    }
    hosts += Host("h120", deep.port(), "deep");
    kept.push_back("Admin=\"" + XmlText(Stored("deep")) + "\"");
    ASSERT_NO_FATAL_FAILURE(Book(hosts));
    ASSERT_NO_FATAL_FAILURE(Start());

    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    ASSERT_TRUE(list != nullptr);
    const std::vector<std::vector<std::string>> rows = ListViewRows(list);
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"h1", "******"}));
    EXPECT_EQ(rows[99], (std::vector<std::string>{"h100", "****"}));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));

    EXPECT_FALSE(last.Wait("set-time").empty());
    EXPECT_FALSE(deep.Wait("set-time").empty());
    EXPECT_EQ(deep.Count("result=accepted"), 1);
    MessageBoxInfo none;
    EXPECT_FALSE(WaitForMessageBox(proc_.Pid(), none, 500));

    const std::string now = Read(dir_ + "Korvex.xml");
    for (const std::string& a : kept) EXPECT_NE(now.find(a), std::string::npos) << a;
    // The foreign text goes back as it was: the stored form inverts exactly.
    EXPECT_NE(now.find("Admin=\"" + foreign + "\""), std::string::npos) << now.substr(0, 400);
    EXPECT_NE(now.find("Admin=\"" + XmlText(Stored("p57")) + "\""), std::string::npos);

    // Stop, then Start again: the grid shows the same stars.
    ASSERT_TRUE(WaitUntil([&] { return TimerState(form_, "Horiqr") == 2; }, 5000));
    ASSERT_TRUE(Choose(0, [&] { return TimerState(form_, "Horiqr") == 1; }));
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    list = FindChild(grid, Of("SysListView32"));
    ASSERT_TRUE(list != nullptr);
    EXPECT_EQ(ListViewRows(list), rows);
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Cancel"))));
    ASSERT_TRUE(WaitForWindowGone(grid));
    EXPECT_EQ(Read(dir_ + "Korvex.xml"), now);
}

TEST_F(Horiq, AConnectThatNeverCompletesIsGivenUpAndTheNextHostIsSet) {
    FullListener full;
    ASSERT_TRUE(full.Open());
    Recsim good;
    ASSERT_TRUE(good.Start("--password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("stuck", full.port(), "pw") + Host("good", good.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));
    // While the connect hangs the window answers and nothing reaches the next
    // recorder (a window held by the pass would answer only after it went on).
    EXPECT_TRUE(testsupport::HoldsFor(
        2000, [&] { return AnswersWhile(form_, [&] { return good.Count("connect") == 0; }); }));
    // After the reply wait the pass goes on, without a box.
    EXPECT_FALSE(good.Wait("set-time").empty());
    MessageBoxInfo none;
    EXPECT_FALSE(WaitForMessageBox(proc_.Pid(), none, 500));

    // Again, and Exit while the connect hangs ends Horiq at once.
    ASSERT_TRUE(WaitUntil([&] { return TimerState(form_, "Horiqr") == 2; }, 5000));
    ASSERT_TRUE(Choose(0, [&] { return TimerState(form_, "Horiqr") == 1; }));
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));
    ASSERT_TRUE(Choose(2, [&] { return !proc_.Running(); }));
    DWORD code = 1;
    EXPECT_TRUE(proc_.WaitExit(5000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(good.Count("set-time"), 1);
}

// Another program's changes to the host book while a dialog is open survive
// its OK, in either encoding a book is written in.
struct Encoded {
    const char* encoding;
    const char* name;  // a recorder's name in that encoding
};

void PrintTo(const Encoded& e, std::ostream* os) { *os << e.encoding; }

class HoriqSharedBook : public Horiq, public ::testing::WithParamInterface<Encoded> {};

TEST_P(HoriqSharedBook, ChangesMadeMeanwhileSurviveOK) {
    encoding_ = GetParam().encoding;
    const std::string zh = GetParam().name;
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password abc:3"));
    ASSERT_NO_FATAL_FAILURE(Book("<Host Name=\"" + zh + "\" IP=\"127.0.0.1\" Port=\"" + std::to_string(rec.port()) +
                                 "\" Admin=\"" + XmlText(Stored("abc")) +
                                 "\" map=\"True\" num=\"1\"><channel Name=\"" + zh + "1\"/></Host>"));
    ASSERT_TRUE(Edit(dir_ + "Korvex.xml", "<Korvex ", "<Korvex map=\"top.bmp\" "));
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string path = dir_ + "Korvex.xml";

    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    const std::string added = "<Host Name=\"" + zh + "2\" IP=\"10.1.2.3\" Port=\"5050\" Admin=\"zz\" num=\"0\"/>";
    ASSERT_TRUE(Edit(path, "map=\"top.bmp\"", "map=\"other.bmp\""));
    ASSERT_TRUE(Edit(path, "map=\"True\"", "map=\"dvr.bmp\""));
    ASSERT_TRUE(Edit(path, "</Korvex>", added + "</Korvex>"));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));
    EXPECT_FALSE(rec.Wait("set-time").empty());
    std::string now = Read(path);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"" + encoding_ + "\"?>";
    EXPECT_EQ(now.rfind(declaration, 0), 0u) << now.substr(0, 60);
    EXPECT_NE(now.find("map=\"other.bmp\""), std::string::npos) << now;
    EXPECT_NE(now.find("map=\"dvr.bmp\""), std::string::npos) << now;
    EXPECT_NE(now.find(added), std::string::npos) << now;
    EXPECT_NE(now.find("Name=\"" + zh + "1\""), std::string::npos) << now;
    EXPECT_NE(now.find("Admin=\"" + XmlText(Stored("abc")) + "\""), std::string::npos) << now;

    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    const std::string more = "<Host Name=\"" + zh + "3\" IP=\"10.1.2.4\" Port=\"5050\" Admin=\"yy\" num=\"0\"/>";
    ASSERT_TRUE(Edit(path, "map=\"other.bmp\"", "map=\"third.bmp\""));
    ASSERT_TRUE(Edit(path, "</Korvex>", more + "</Korvex>"));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "2 hours"))));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "OK"))));
    ASSERT_TRUE(WaitForWindowGone(dlg));
    now = Read(path);
    EXPECT_EQ(now.rfind(declaration, 0), 0u) << now.substr(0, 60);
    EXPECT_NE(now.find("TimeSetInterval=\"2\""), std::string::npos) << now;
    EXPECT_NE(now.find("map=\"third.bmp\""), std::string::npos) << now;
    EXPECT_NE(now.find(added), std::string::npos) << now;
    EXPECT_NE(now.find(more), std::string::npos) << now;
}

INSTANTIATE_TEST_SUITE_P(Encodings, HoriqSharedBook,
                         ::testing::Values(Encoded{"UTF-8", "\xE9\x80\x9A\xE9\x81\x93"},
                                           Encoded{"GB2312", "\xCD\xA8\xB5\xC0"}),
                         [](const ::testing::TestParamInfo<Encoded>& i) {
                             return std::string(i.param.encoding == std::string("UTF-8") ? "Utf8" : "Gb2312");
                         });

TEST_F(Horiq, ABookThatNoLongerLoadsIsNamedWithItsFaultAndNothingIsWritten) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password abc:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "abc")));
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string path = dir_ + "Korvex.xml";
    const std::string broken = "<?xml version=\"1.0\"?>\r\n<Korvex><Host Name=\"a\"></Korvex>\r\n";
    const auto expectBox = [&](const char* consequence) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 10000));
        EXPECT_EQ(box.title, "Error");
        EXPECT_EQ(box.text.rfind(English("IDM_HOSTBOOK_FAILED"), 0), 0u) << box.text;
        EXPECT_NE(box.text.find("Korvex.xml: not a well-formed XML document"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(English(consequence)), std::string::npos) << box.text;
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    };

    // Broken while the grid is open: its OK saves nothing and sets no clock.
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(testsupport::WriteFile(path, broken));
    ClickAsync(FindChild(grid, Of("Button", "Start")));
    ASSERT_NO_FATAL_FAILURE(expectBox("IDM_HOSTBOOK_PASSWORDS_UNSAVED"));
    EXPECT_EQ(Read(path), broken);
    EXPECT_EQ(TimerState(form_, "Horiqr"), 1);

    // Start with the book broken.
    MessageBoxInfo seen;
    ASSERT_TRUE(Choose(0, [&] { return WaitForMessageBox(proc_.Pid(), seen, 2000); }));
    ASSERT_NO_FATAL_FAILURE(expectBox("IDM_HOSTBOOK_NOT_STARTED"));

    // The interval dialog's OK.
    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    ClickAsync(FindChild(dlg, Of("Button", "OK")));
    ASSERT_NO_FATAL_FAILURE(expectBox("IDM_HOSTBOOK_INTERVAL_UNSAVED"));
    EXPECT_EQ(Read(path), broken);
    EXPECT_EQ(rec.Count("connect"), 0);
}

// The kept copies of a broken book beside it (file names).
std::vector<std::string> KeptCopies(const std::string& dir) {
    std::vector<std::string> kept;
    for (const std::string& name : testsupport::FilesIn(dir))
        if (name.rfind("Korvex.xml.broken", 0) == 0) kept.push_back(name);
    return kept;
}

// The operator added a host by hand and left out a quote, beside the whole
// copy an earlier save left: Horiq tells so once, in its own texts, lists the
// copy's recorders, keeps the broken bytes once however often it reads them,
// and writes nothing over them: not the passwords, not the interval.
TEST_F(Horiq, ABrokenBookBesideAnOlderCopyIsToldKeptOnceAndNeverWrittenOver) {
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password abc:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "abc")));
    const std::string path = dir_ + "Korvex.xml", older = book_;
    std::string broken = older;
    broken.insert(broken.find("</Korvex>"), "<Host Name=\"yard IP=\"10.0.0.2\" Port=\"5000\" Admin=\"\" num=\"1\"/>");
    ASSERT_TRUE(testsupport::WriteFile(path, broken));
    ASSERT_TRUE(testsupport::WriteFile(path + ".old", older));

    ASSERT_NO_FATAL_FAILURE(Launch());
    MessageBoxInfo told;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), told, 20000)) << "Horiq took the older copy without a word";
    std::vector<std::string> kept = KeptCopies(dir_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(told.title, English("IDM_TITLE_ALARM"));
    EXPECT_EQ(told.text.rfind(English("IDM_BOOK_BROKEN") + "\r\n" + path + ": ", 0), 0u) << told.text;
    EXPECT_NE(told.text.find(English("IDM_BOOK_KEPT") + "\r\n" + dir_ + kept[0]), std::string::npos) << told.text;
    EXPECT_NE(told.text.find(English("IDM_BOOK_COPY") + "\r\n" + path + ".old"), std::string::npos) << told.text;
    ASSERT_TRUE(PressMessageBoxButton(told, "OK"));
    ASSERT_NO_FATAL_FAILURE(WaitForTray());

    // The grid lists the copy's recorders; its Start stores no password.
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    EXPECT_EQ(ListViewRows(FindChild(grid, Of("SysListView32"))),
              (std::vector<std::vector<std::string>>{{"alpha", "***"}}));
    ClickAsync(FindChild(grid, Of("Button", "Start")));
    const auto expectUnsaved = [&](const char* consequence) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 10000));
        EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
        EXPECT_NE(box.text.find(English("IDM_BOOK_BROKEN")), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(English("IDM_BOOK_KEPT") + "\r\n" + dir_ + kept[0]), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(English(consequence)), std::string::npos) << box.text;
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    };
    ASSERT_NO_FATAL_FAILURE(expectUnsaved("IDM_HOSTBOOK_PASSWORDS_UNSAVED"));
    EXPECT_EQ(Read(path), broken);

    // The interval dialog reads the book and its OK writes nothing either.
    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    ClickAsync(FindChild(dlg, Of("Button", "OK")));
    ASSERT_NO_FATAL_FAILURE(expectUnsaved("IDM_HOSTBOOK_INTERVAL_UNSAVED"));

    // Start again: read once more, told no more (a box would stand before the grid).
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    WindowQuery boxes;
    boxes.cls = "#32770";
    boxes.pid = proc_.Pid();
    EXPECT_TRUE(FindTopWindows(boxes).empty());
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Cancel")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid));

    EXPECT_EQ(Read(path), broken);
    EXPECT_EQ(Read(path + ".old"), older);
    EXPECT_EQ(KeptCopies(dir_), kept);
    EXPECT_EQ(Read(dir_ + kept[0]), broken);
    EXPECT_EQ(rec.Count("connect"), 0);
}

// The program's folder on a small disk of its own. Full, the passwords' and
// the interval's saves leave the book's bytes as they were and no part beside
// them, the operator is told, and no clock is set. With room the save goes
// through; the disk full again before the pass ends, the local log cannot be
// made: the operator is told so.
TEST_F(Horiq, OnAFullDiskTheBookIsKeptWholeTheOperatorToldAndNoClockSet) {
    testsupport::SmallDisk disk(64 << 20);
    ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
    testsupport::ProgramFolder onDisk("Horiq.exe", "kx-horiq", disk.Path());
    ASSERT_TRUE(onDisk.Ok());
    dir_ = onDisk.Path();
    FullListener stuck;
    ASSERT_TRUE(stuck.Open());
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password abc:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("stuck", stuck.port(), "abc") + Host("alpha", rec.port(), "abc")));
    const std::string path = dir_ + "Korvex.xml";
    const auto bookFiles = [&] {
        std::vector<std::string> names;
        for (const std::string& name : testsupport::FilesIn(dir_))
            if (name.rfind("Korvex.xml", 0) == 0 || name.find(".new") != std::string::npos ||
                name.find(".writing") != std::string::npos)
                names.push_back(name);
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string filler = disk.Path() + "filler.bin";
    ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";

    const auto expectUnsaved = [&](const char* consequence) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 10000)) << "the failed save was not told";
        EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
        EXPECT_EQ(box.text, English("IDM_HOSTBOOK_FAILED") + "\r\ncannot write " + path + "\r\n\r\n" + English(consequence));
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    };
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ClickAsync(FindChild(grid, Of("Button", "Start")));
    ASSERT_NO_FATAL_FAILURE(expectUnsaved("IDM_HOSTBOOK_PASSWORDS_UNSAVED"));
    EXPECT_EQ(Read(path), book_);
    EXPECT_EQ(bookFiles(), std::vector<std::string>{"Korvex.xml"});
    EXPECT_EQ(TimerState(form_, "Horiqr"), 1);

    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    ClickAsync(FindChild(dlg, Of("Button", "OK")));
    ASSERT_NO_FATAL_FAILURE(expectUnsaved("IDM_HOSTBOOK_INTERVAL_UNSAVED"));
    EXPECT_EQ(Read(path), book_);
    EXPECT_EQ(bookFiles(), std::vector<std::string>{"Korvex.xml"});
    EXPECT_EQ(rec.Count("connect"), 0);

    // Room for the save; the disk fills again while the pass waits on the
    // stuck recorder, before it would make the local log.
    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    ASSERT_TRUE(WaitForWindowGone(grid, 10000));
    // The timer goes on once the save went through.
    ASSERT_TRUE(WaitUntil([&] { return TimerState(form_, "Horiqr") == 2; }, 10000));
    ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";
    ASSERT_EQ(rec.Count("connect"), 0) << "the pass passed the stuck recorder before the disk was full";
    EXPECT_FALSE(rec.Wait("set-time").empty());
    MessageBoxInfo told;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), told, 20000)) << "the local log that could not be made was not told";
    EXPECT_EQ(told.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(told.text, English("IDM_M77"));
    ASSERT_TRUE(PressMessageBoxButton(told, "OK"));
    ASSERT_TRUE(WaitForWindowGone(told.hwnd));
    EXPECT_EQ(GetFileAttributesA((dir_ + "LocalLog.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The host book as both programs keep it: Korvex writes it back at start-up
// (a live counter left over is reset), then Horiq's interval dialog writes
// it. Each writes the book in its own encoding and Korvex's layout, changed
// only where it changed it: the same bytes from either program.
struct SharedBook {
    const char* encoding;
    const char* name;   // a recorder's name in that encoding (ASCII for UTF-16)
    bool utf16;         // the file is UTF-16 with the low byte first, after its mark
};

void PrintTo(const SharedBook& b, std::ostream* os) { *os << b.encoding; }

class HoriqAfterKorvex : public Horiq, public ::testing::WithParamInterface<SharedBook> {
protected:
    // The book in the layout Korvex writes, as the file holds it.
    std::string File(const std::string& monitor, const std::string& interval) const {
        const SharedBook& b = GetParam();
        const std::string name = b.name;
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"" + std::string(b.encoding) + "\"?>\r\n"
            "<Korvex SystemName=\"" + name + "\" DisconnectTime=\"0\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"0\" "
            "ThirdSoft=\"\" map=\"\" TimeSetInterval=\"" + interval + "\">\r\n"
            "\t<Host Name=\"" + name + "\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"x&amp;y\" num=\"1\" "
            "map=\"True\" CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
            "\t\t<channel Name=\"" + name + "1\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"" + monitor +
            "\" AlarmRecord=\"0\" AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
            "\t</Host>\r\n"
            "</Korvex>\r\n";
        if (!b.utf16) return text;
        std::string out = "\xFF\xFE";
        for (char c : text) {
            out += c;
            out += '\0';
        }
        return out;
    }
};

TEST_P(HoriqAfterKorvex, BothWriteTheBookInItsOwnEncodingAndLayout) {
    // Korvex in a program folder of its own, on the book with a counter left over.
    testsupport::ProgramFolder korvex("Korvex.exe", "kx-horiq-korvex");
    ASSERT_TRUE(korvex.Ok());
    ASSERT_TRUE(testsupport::WriteFile(korvex.Path() + "Korvex.xml", File("3", "1")));
    Process app = Process::Start(korvex.Exe(), "", korvex.Path());
    ASSERT_TRUE(app.Valid());
    WindowQuery main;
    main.cls = "TMainForm";
    main.pid = app.Pid();
    // The counters are reset and the book written while the main window is made.
    const bool shown = WaitForWindow(main, 60000) != nullptr;
    app.Kill();
    app.WaitExit(testsupport::kHangBoundMs);
    ASSERT_TRUE(shown) << "Korvex did not start on the book";
    const std::string written = Read(korvex.Path() + "Korvex.xml");
    EXPECT_EQ(written, File("0", "1")) << "as Korvex wrote it";

    // Horiq on what Korvex wrote.
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "Korvex.xml", written));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "2 hours"))));
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", "OK"))));
    ASSERT_TRUE(WaitForWindowGone(dlg));
    EXPECT_EQ(Read(dir_ + "Korvex.xml"), File("0", "2")) << "as Horiq wrote it";
}

INSTANTIATE_TEST_SUITE_P(Encodings, HoriqAfterKorvex,
                         ::testing::Values(SharedBook{"UTF-8", "\xE9\x80\x9A\xE9\x81\x93", false},
                                           SharedBook{"GB2312", "\xCD\xA8\xB5\xC0", false},
                                           SharedBook{"Big5", "\xA4\xA4\xA4\xE5", false},
                                           SharedBook{"KOI8-R", "\xED\xC9\xD2", false},
                                           SharedBook{"UTF-16", "Site", true}),
                         [](const ::testing::TestParamInfo<SharedBook>& i) {
                             std::string n;
                             for (const char* c = i.param.encoding; *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c))) n += *c;
                             return n;
                         });

TEST_F(Horiq, ALanguageChangeReachesTheOpenDialogs) {
    ASSERT_NO_FATAL_FAILURE(Book("<Host Name=\"a\" IP=\"127.0.0.1\" Port=\"5000\" Admin=\"\"/>"));
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "Languages\\Deutsch.lng",
                                       "[Language]\r\nName=Deutsch\r\n\r\n[Horiq]\r\nIDS_FORM1_CAPTION=Uhrzeit\r\n"
                                       "IDS_TIMESETFORM_RB_3=2 Stunden\r\nIDS_TIMESETFORM_OK=Gut\r\n"
                                       "IDS_POPMENU_START=Los\r\nID_ADMINCONNECT_LC2=Kennwort\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitUntil([&] { return GetText(form_) == English("IDS_FORM1_CAPTION"); }, 5000));
    // As the string library tells every window of the programs using it.
    const auto changeTo = [&](const char* language) {
        ASSERT_TRUE(testsupport::WriteFile(dir_ + "language.ini",
                                           std::string("[Language]\r\nCurrent=") + language + "\r\n"));
        WindowQuery q;
        q.pid = proc_.Pid();
        q.visibleOnly = false;
        for (HWND w : FindTopWindows(q)) PostMessageA(w, WM_LANGUAGE_CHANGED, 0, 0);
    };

    HWND dlg = nullptr;
    ASSERT_TRUE(Choose(1, [&] { return (dlg = WaitForDialog("TTimeSetForm")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(changeTo("Deutsch"));
    EXPECT_TRUE(WaitUntil([&] { return FindChild(dlg, Of("Button", "2 Stunden")) != nullptr; }, 5000));
    EXPECT_TRUE(FindChild(dlg, Of("Button", "Gut")) != nullptr);
    // What the German file lacks stays English.
    EXPECT_TRUE(FindChild(dlg, Of("Button", English("IDS_TIMESETFORM_CANCEL").c_str())) != nullptr);
    EXPECT_TRUE(WaitUntil([&] { return GetText(form_) == "Uhrzeit"; }, 5000)) << GetText(form_);
    ASSERT_TRUE(Click(FindChild(dlg, Of("Button", English("IDS_TIMESETFORM_CANCEL").c_str()))));
    ASSERT_TRUE(WaitForWindowGone(dlg));

    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    ASSERT_TRUE(list != nullptr);
    EXPECT_TRUE(WaitUntil([&] { return FindChild(grid, Of("Button", "Los")) != nullptr; }, 5000));
    EXPECT_EQ(ListViewColumns(list)[1], "Kennwort");
    ASSERT_NO_FATAL_FAILURE(changeTo("English"));
    EXPECT_TRUE(WaitUntil([&] { return FindChild(grid, Of("Button", English("IDS_POPMENU_START").c_str())) != nullptr; },
                          5000));
    EXPECT_EQ(ListViewColumns(list)[1], English("ID_ADMINCONNECT_LC2"));
    EXPECT_TRUE(WaitUntil([&] { return GetText(form_) == English("IDS_FORM1_CAPTION"); }, 5000));
}

}  // namespace

// Every text of Horiq's windows fits its control, in every shipped language:
// the program measures each form as it shows it, with each control's font.
struct LayoutCase {
    const char* name;
    int menuItem;       // the tray menu's item that opens the form
    const char* cls;    // the form's class
    const char* language;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HoriqLayout : public Horiq, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HoriqLayout, EveryTextFitsItsControl) {
    const LayoutCase& c = GetParam();
    Recsim rec;
    ASSERT_TRUE(rec.Start("--password pw:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", rec.port(), "pw") + Host("beta", rec.port(), "")));
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "language.ini", std::string("[Language]\r\nCurrent=") + c.language + "\r\n"));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND form = nullptr;
    ASSERT_TRUE(Choose(c.menuItem, [&] { return (form = WaitForDialog(c.cls)) != nullptr; }));
    ExpectLayoutFits(form, std::string("horiq_") + c.name, GetText(form));
}

INSTANTIATE_TEST_SUITE_P(Forms, HoriqLayout,
                         ::testing::Values(LayoutCase{"password_en", 0, "TFmSetCircleMonitorPwd", "English"},
                                           LayoutCase{"password_de", 0, "TFmSetCircleMonitorPwd", "Deutsch"},
                                           LayoutCase{"timeset_en", 1, "TTimeSetForm", "English"},
                                           LayoutCase{"timeset_de", 1, "TTimeSetForm", "Deutsch"}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });
