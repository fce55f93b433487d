// Horiq driven from another process: its tray menu, the password grid and
// the interval dialog, the recorders' clocks set on the simulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "clocksetter/clockcore.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/recsim.h"

namespace {

using namespace guidriver;
using testsupport::Recsim;

constexpr UINT kTrayCallback = WM_APP + 0x110;

std::string English(const char* id) {
    using OpenFn = BOOL(__cdecl*)(const char*);
    using GetFn = const char*(__cdecl*)(const char*);
    static HMODULE lib = LoadLibraryA((OwnFolder() + "language.dll").c_str());
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "OpenStrings")));
    auto get = reinterpret_cast<GetFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "GetString")));
    open("Horiq");
    const char* t = get(id);
    return t ? t : "";
}

bool CopyMatching(const std::string& from, const std::string& pattern, const std::string& to) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((from + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        ok = CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE) && ok;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return ok;
}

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

int64_t Seconds(const SYSTEMTIME& t) {
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    return int64_t((uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000000u);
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
        dir_ = folder_.Path();
        const std::string bin = OwnFolder();
        ASSERT_TRUE(CopyFileA((bin + "Horiq.exe").c_str(), (dir_ + "Horiq.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((bin + "language.dll").c_str(), (dir_ + "language.dll").c_str(), FALSE));
        ASSERT_TRUE(CreateDirectoryA((dir_ + "Languages").c_str(), nullptr));
        ASSERT_TRUE(CopyMatching(bin + "Languages\\", "*.lng", dir_ + "Languages\\"));
    }
    void TearDown() override {
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
        WSACleanup();
    }
    void Book(const std::string& hosts, const std::string& interval = "0") {
        book_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvex SystemName=\"Test\" TimeSetInterval=\"" + interval +
                "\">" + hosts + "</Korvex>\r\n";
        ASSERT_TRUE(testsupport::WriteFile(dir_ + "Korvex.xml", book_));
    }
    std::string Host(const std::string& name, int port, const std::string& password) {
        return "<Host Name=\"" + name + "\" IP=\"127.0.0.1\" Port=\"" + std::to_string(port) + "\" Admin=\"" +
               XmlText(horiq::ScramblePassword(password)) + "\" num=\"1\"><channel Name=\"c1\"/></Host>";
    }
    void Start() {
        proc_ = Process::Start(dir_ + "Horiq.exe", "", dir_);
        ASSERT_TRUE(proc_.Valid());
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
            proc_.Pid(), [&] { PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP); }, index, done, 300);
    }
    HWND WaitForDialog(const char* cls) {
        WindowQuery q;
        q.cls = cls;
        q.pid = proc_.Pid();
        return WaitForWindow(q, 10000);
    }

    testsupport::TempFolder folder_{"kx-horiq"};
    std::string dir_, book_;
    Process proc_;
    HWND tray_ = nullptr, form_ = nullptr;
};

TEST_F(Horiq, StartSetsEveryRecordersClockAndReportsARefusal) {
    Recsim good, refusing;
    ASSERT_TRUE(good.Start("--password adminpw:3"));
    ASSERT_TRUE(refusing.Start("--password other:3"));
    ASSERT_NO_FATAL_FAILURE(Book(Host("alpha", good.port(), "adminpw") + Host("beta", refusing.port(), "abc")));
    ASSERT_NO_FATAL_FAILURE(Start());

    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    HWND list = FindChild(grid, Of("SysListView32"));
    ASSERT_TRUE(list != nullptr);
    EXPECT_EQ(ListViewRows(list), (std::vector<std::vector<std::string>>{{"alpha", "******"}, {"beta", "***"}}));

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

    // The stored passwords are written back in their stored form.
    std::string now;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Korvex.xml", now));
    EXPECT_NE(now.find("Admin=\"" + XmlText(horiq::ScramblePassword("adminpw")) + "\""), std::string::npos) << now;
}

TEST_F(Horiq, RefusalsAreToldByTheirStatusAndUnreachableRecordersNotAtAll) {
    // Status 2 says nothing, 4 and any other status name the address; a port
    // nobody listens on costs a failed connect and no box.
    Recsim busy, full, odd, good;
    for (Recsim* r : {&busy, &full, &odd, &good}) ASSERT_TRUE(r->Start("--password pw:3"));
    ASSERT_EQ(busy.Control("fault login.refuse=2").rfind("ok", 0), 0u);
    ASSERT_EQ(full.Control("fault login.refuse=4").rfind("ok", 0), 0u);
    ASSERT_EQ(odd.Control("fault login.refuse=7").rfind("ok", 0), 0u);
    int closed = 0;
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        closed = ntohs(a.sin_port);
        closesocket(s);
    }
    ASSERT_NO_FATAL_FAILURE(Book(Host("busy", busy.port(), "pw") + Host("full", full.port(), "pw") +
                                 Host("odd", odd.port(), "pw") + Host("off", closed, "pw") +
                                 Host("good", good.port(), "pw")));
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND grid = nullptr;
    ASSERT_TRUE(Choose(0, [&] { return (grid = WaitForDialog("TFmSetCircleMonitorPwd")) != nullptr; }));
    ASSERT_TRUE(Click(FindChild(grid, Of("Button", "Start")), 10000));
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, 20000)) << i;
        texts.push_back(box.text);
        PressMessageBoxButton(box, "OK");
        ASSERT_TRUE(WaitForWindowGone(box.hwnd));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.1: " + English("IDM_M2"), "127.0.0.1: "}));
    EXPECT_FALSE(good.Wait("set-time").empty());
    EXPECT_EQ(busy.Count("result=refused status=2"), 1);
    MessageBoxInfo none;
    EXPECT_FALSE(WaitForMessageBox(proc_.Pid(), none, 1000));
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
    EXPECT_NE(now.find("Admin=\"" + XmlText(horiq::ScramblePassword("abcx")) + "\""), std::string::npos) << now;
    EXPECT_NE(now.find("Admin=\"" + XmlText(horiq::ScramblePassword("pw")) + "\""), std::string::npos) << now;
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
    // The window answers while the pass waits on the recorder.
    for (int i = 0; i < 10; ++i) {
        const DWORD start = GetTickCount();
        DWORD_PTR r = 0;
        ASSERT_TRUE(SendMessageTimeoutA(form_, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &r));
        EXPECT_LT(GetTickCount() - start, 500u);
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

    // A second copy ends at once without a window.
    Process second = Process::Start(dir_ + "Horiq.exe", "", dir_);
    DWORD code = 1;
    EXPECT_TRUE(second.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
