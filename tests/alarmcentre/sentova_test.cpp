// Sentova run as its own process under wine, the simulator sending the
// recorders' reports to its port: the views, tickers and boxes read through
// the test driver, the log and settings files byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"

namespace {

using namespace guidriver;
using testsupport::Recsim;
using Rows = std::vector<std::vector<std::string>>;

constexpr UINT kTrayCallback = WM_APP + 0x110;
constexpr int kWaitMs = 15000;
enum MenuItem { kStart = 0, kShow = 1, kSettings = 2, kQuit = 3 };
enum View { kExternal = 0, kRunLog = 1, kChannels = 2, kUsers = 3, kDisks = 4 };

std::string English(const char* id) {
    using OpenFn = BOOL(__cdecl*)(const char*);
    using GetFn = const char*(__cdecl*)(const char*);
    static HMODULE lib = LoadLibraryA((OwnFolder() + "language.dll").c_str());
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "OpenStrings")));
    auto get = reinterpret_cast<GetFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "GetString")));
    open("Sentova");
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

// "yyyy-mm-dd hh:nn:ss" at the start of s.
bool IsStamp(const std::string& s, size_t at = 0) {
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (s.size() < at + 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const char c = s[at + i];
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}

// Receipt times, which this computer's clock gives, become "T".
Rows Stamped(Rows rows) {
    for (auto& r : rows)
        if (!r.empty() && r[0].size() == 19 && IsStamp(r[0])) r[0] = "T";
    return rows;
}
std::string StampedLines(const std::string& file) {
    std::string out;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        end = end == std::string::npos ? file.size() : end + 1;
        std::string line = file.substr(at, end - at);
        if (IsStamp(line)) line = "T" + line.substr(19);
        out += line;
        at = end;
    }
    return out;
}

int FreeUdpPort() {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    return ntohs(a.sin_port);
}

ChildQuery Of(const char* cls, const char* text = "") {
    ChildQuery q;
    q.cls = cls;
    q.text = text;
    return q;
}

std::string SettingsXml(const std::string& port, const std::string& counts, const std::string& start) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings>\n\t<UDPPort>" + port + "</UDPPort>\n\t<ScrollCounts>" +
           counts + "</ScrollCounts>\n\t<StartWhenRun>" + start + "</StartWhenRun>\n</settings>\n";
}

class Sentova : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        if (!Recsim::Present()) GTEST_SKIP() << "no simulator";
        ASSERT_TRUE(folder_.Ok());
        // A folder with a space: the log buttons must still open the right file.
        dir_ = folder_.Path() + "alarm centre\\";
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
        const std::string bin = OwnFolder();
        for (const char* f : {"Sentova.exe", "language.dll", "Alarm.wav"})
            ASSERT_TRUE(CopyFileA((bin + f).c_str(), (dir_ + f).c_str(), FALSE)) << f;
        ASSERT_TRUE(CreateDirectoryA((dir_ + "Languages").c_str(), nullptr));
        ASSERT_TRUE(CopyMatching(bin + "Languages\\", "*.lng", dir_ + "Languages\\"));
        ASSERT_TRUE(sim_.Start(""));
        port_ = FreeUdpPort();
    }
    void TearDown() override {
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
        WSACleanup();
    }
    void Settings(const std::string& xml) {
        CreateDirectoryA((dir_ + "Sentova").c_str(), nullptr);
        ASSERT_TRUE(testsupport::WriteFile(dir_ + "Sentova\\settings.xml", xml));
    }
    // Receiving from the start, on the test's port.
    void StartReceiving(const std::string& counts = "5") {
        ASSERT_NO_FATAL_FAILURE(Settings(SettingsXml(std::to_string(port_), counts, "1")));
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    void Start() {
        proc_ = Process::Start(dir_ + "Sentova.exe", "", dir_);
        ASSERT_TRUE(proc_.Valid());
        WindowQuery q;
        q.cls = "TTrayIconWindow";
        q.pid = proc_.Pid();
        q.visibleOnly = false;
        tray_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(tray_ != nullptr);
        q.cls = "TFmAlarmInfo";
        info_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(info_ != nullptr);
        q.cls = "TFmMain";
        main_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(main_ != nullptr);
    }
    // Sends one alarm command to Sentova's port and waits until it is out.
    void Send(const std::string& command, int port = 0) {
        // The destination goes before the fields: a text takes the rest of the line.
        const size_t kind = command.find(' ');
        const std::string to = " to=127.0.0.1:" + std::to_string(port ? port : port_);
        const std::string reply = sim_.Control(
            "alarm " + (kind == std::string::npos ? command + to : command.substr(0, kind) + to + command.substr(kind)));
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << command << ": " << reply;
        const std::string id = testsupport::Field(reply, "id");
        ASSERT_FALSE(sim_.Wait("alarm-done id=" + id, 60000).empty()) << command;
    }
    bool ChooseTray(int item, const std::function<bool()>& done) {
        return ChooseFromPopupMenu(
            proc_.Pid(), [&] { PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP); }, item, done, 300);
    }
    void ShowInfo() {
        ASSERT_TRUE(ChooseTray(kShow, [&] { return IsShown(info_); }));
    }
    // The recorder list is the one list view inside a group box.
    HWND RecorderList() {
        for (HWND v : FindChildren(info_, Of("SysListView32")))
            if (ClassOf(GetParent(v)) == "Button") return v;
        return nullptr;
    }
    // The list view of the recorder's panel that shows.
    HWND ShownView() {
        const HWND list = RecorderList();
        for (HWND v : FindChildren(info_, Of("SysListView32")))
            if (v != list && IsShown(v)) return v;
        return nullptr;
    }
    // Chooses a view from the window's view menu, as the operator does.
    HWND ChooseView(int view) {
        const HWND button = FindChild(info_, Of("Button", "..."));
        const std::string title = English(("ID_ALARMINFO_LP" + std::to_string(view + 1)).c_str());
        const HWND label = FindChild(info_, Of("Static", English("ID_ALARMINFO_LABELSTATE").c_str()));
        (void)label;
        const bool ok = ChooseFromPopupMenu(
            proc_.Pid(), [&] { ClickAsync(button); }, view,
            [&] { return ShownView() && !FindChildren(info_, Of("Static", title.c_str())).empty(); }, 300);
        return ok ? ShownView() : nullptr;
    }
    Rows WaitRows(HWND view, size_t count) {
        Rows rows;
        WaitUntil([&] { return (rows = ListViewRows(view)).size() >= count; }, kWaitMs);
        return rows;
    }
    std::string Log(const std::string& name) {
        std::string bytes;
        testsupport::ReadFile(dir_ + "Sentova\\" + name, bytes);
        return bytes;
    }
    std::string WaitLog(const std::string& name, size_t lines) {
        std::string bytes;
        WaitUntil([&] {
            bytes = Log(name);
            size_t n = 0;
            for (char c : bytes) n += c == '\n';
            return n >= lines;
        }, kWaitMs);
        return bytes;
    }

    testsupport::TempFolder folder_{"kx-sentova"};
    std::string dir_;
    Recsim sim_;
    int port_ = 0;
    Process proc_;
    HWND tray_ = nullptr, main_ = nullptr, info_ = nullptr;
};

TEST_F(Sentova, WithoutSettingsItWritesTheDefaultFileAndWaitsForStart) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Sentova\\settings.xml", bytes));
    EXPECT_EQ(bytes, SettingsXml("4000", "5", "0"));

    // Nothing listens before the operator starts receiving; then port 4000
    // does, and stopping only pauses it: what came meanwhile is read at the
    // next start.
    ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1", 4000));
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    ASSERT_TRUE(WaitForPostedTaken(main_));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=2 capacity=2", 4000));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    EXPECT_EQ(Stamped(WaitRows(ShownView(), 0)), Rows{}) << "the external-alarm view shows first";
    const HWND disks = ChooseView(kDisks);
    ASSERT_TRUE(disks != nullptr);
    EXPECT_EQ(Stamped(WaitRows(disks, 1)), (Rows{{"T", "2", "2"}}));
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    ASSERT_TRUE(WaitForPostedTaken(main_));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=3 capacity=3", 4000));
    EXPECT_TRUE(HoldsFor(500, [&] { return ListViewRows(disks).size() == 1; })) << "stopped";
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    EXPECT_EQ(Stamped(WaitRows(disks, 2)), (Rows{{"T", "3", "3"}, {"T", "2", "2"}}));
    EXPECT_EQ(ListViewRows(RecorderList()), (Rows{{"127.0.0.1"}}));
}

TEST_F(Sentova, EachReportLandsInItsViewWithItsTexts) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 signal=0 state=1 event=0"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=3 signal=1 state=2 event=2"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 signal=1 state=0 event=0"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=7 signal=9 state=9 event=9"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 priv=0 ip=10.1.2.3 client=0 login=31622400"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=2 priv=3 ip=10.1.2.4 client=4 login=31622399"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 priv=1 ip=10.1.2.5 client=1 login=0"));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2024-02-29T07:08:09 text=disk full"));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2025-12-31T23:59:58 text=fan"));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=80 capacity=953869"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string ch = English("ID_UDP_MSG3");
    struct Case {
        View view;
        Rows rows;
        bool received = false;   // captions are receipt times
    };
    const Case cases[] = {
        {kChannels,
         {{ch + "8", "", "", ""},
          {ch + "4", English("ID_UDP_STATE3"), English("ID_UDP_EVENT3"), English("ID_UDP_BLIND2")},
          {ch + "1", English("ID_UDP_STATE1"), English("ID_UDP_STATE1"), English("ID_UDP_BLIND2")}}},
        {kUsers,
         {{"2", "10.1.2.4", English("ID_UDP_TYPE5"), English("ID_UDP_PRIVILEGE4"), "2000-12-31 23:59:59"},
          {"1", "10.1.2.5", English("ID_UDP_TYPE2"), English("ID_UDP_PRIVILEGE2"), "2000-01-01 00:00:00"}}},
        {kRunLog, {{"2025-12-31 23:59:58", "fan"}, {"2024-02-29 07:08:09", "disk full"}}},
        {kDisks, {{"T", "953869", "80"}}, true},
        {kExternal, {}, true},
    };
    for (const Case& c : cases) {
        const HWND view = ChooseView(c.view);
        ASSERT_TRUE(view != nullptr) << c.view;
        const Rows rows = WaitRows(view, c.rows.size());
        EXPECT_EQ(c.received ? Stamped(rows) : rows, c.rows) << c.view;
    }
    EXPECT_EQ(StampedLines(Log("RunTimeInfo@127.0.0.1.log")),
              "T\t2024-02-29 07:08:09\tdisk full\r\nT\t2025-12-31 23:59:58\tfan\r\n");
}

TEST_F(Sentova, ChannelStateFromTwoRecordersGoesToEachOnesPanel) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=2 from=127.0.0.2"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=3 from=127.0.0.3"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=1 event=1 from=127.0.0.2"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND list = RecorderList();
    EXPECT_EQ(WaitRows(list, 2), (Rows{{"127.0.0.2"}, {"127.0.0.3"}}));
    EXPECT_EQ(ListViewSelected(list), 0) << "the first recorder is selected";
    const HWND view = ChooseView(kChannels);
    ASSERT_TRUE(view != nullptr);
    const std::string ch1 = English("ID_UDP_MSG3") + "1";
    EXPECT_EQ(ListViewRows(view), (Rows{{ch1, English("ID_UDP_STATE2"), English("ID_UDP_EVENT2"), English("ID_UDP_BLIND1")}}));
    // The channel view stays chosen for the next recorder.
    ASSERT_TRUE(SelectListViewRow(list, 1));
    HWND other = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (other = ShownView()) != nullptr && other != view; }, kWaitMs));
    EXPECT_EQ(ListViewRows(other), (Rows{{ch1, English("ID_UDP_STATE4"), English("ID_UDP_STATE1"), English("ID_UDP_BLIND1")}}));
}

TEST_F(Sentova, UserListingRestartsWhenItsCounterGoesBackSharedByRecorders) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 ip=1.1.1.1"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=2 ip=1.1.1.2"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=7 id=3 ip=2.2.2.3 from=127.0.0.9"));
    // 6 is below the 7 of the other recorder: this recorder's view empties.
    ASSERT_NO_FATAL_FAILURE(Send("user counter=6 id=4 ip=1.1.1.4"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND view = ChooseView(kUsers);
    ASSERT_TRUE(view != nullptr);
    const Rows rows = WaitRows(view, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "4");
    EXPECT_EQ(rows[0][1], "1.1.1.4");
}
}  // namespace
