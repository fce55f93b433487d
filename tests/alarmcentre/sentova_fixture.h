// The alarm centre under test: Sentova run as its own process under wine from
// a program folder of the test's own, the simulator sending the recorders'
// reports to its port, and what the driver reads of its windows and tray.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/programfolder.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"

namespace sentovatest {


using namespace guidriver;
using testsupport::Recsim;
using Rows = std::vector<std::vector<std::string>>;

constexpr UINT kTrayCallback = WM_APP + 0x110;
constexpr int kWaitMs = 15000;
enum MenuItem { kStart = 0, kShow = 1, kSettings = 2, kQuit = 3 };
enum View { kExternal = 0, kRunLog = 1, kChannels = 2, kUsers = 3, kDisks = 4 };

inline std::string English(const char* id) { return testsupport::EnglishText("Sentova", id); }
using testsupport::CopyMatching;

// "yyyy-mm-dd hh:nn:ss" at the start of s.
inline bool IsStamp(const std::string& s, size_t at = 0) {
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (s.size() < at + 19) return false;
    for (size_t i = 0; i < 19; ++i) {
        const char c = s[at + i];
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return false;
    }
    return true;
}

// Receipt times, which this computer's clock gives, become "T".
inline Rows Stamped(Rows rows) {
    for (auto& r : rows)
        if (!r.empty() && r[0].size() == 19 && IsStamp(r[0])) r[0] = "T";
    return rows;
}
inline std::string StampedLines(const std::string& file) {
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

// A free UDP port in the range Sentova accepts (1024..9999), tried from a
// place of this process's own; 0 when none is free.
inline int FreeUdpPort() {
    const int first = 1024 + int(GetCurrentProcessId() * 7919u % 8976u);
    for (int k = 0; k < 8976; ++k) {
        const int port = 1024 + (first - 1024 + k) % 8976;
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        closesocket(s);
        if (free) return port;
    }
    return 0;
}

// A Unix file as wine reads it (the /proc files tell no size: read to the end).
inline std::string ReadUnixFile(const std::string& unixPath) {
    HANDLE h = CreateFileA(testsupport::WinePath(unixPath).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::string out;
    char chunk[65536];
    DWORD n = 0;
    while (ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0) out.append(chunk, n);
    CloseHandle(h);
    return out;
}

// The IPv4 UDP sockets of this network, as the system's socket table lists
// them: the local port, the bytes the receive queue holds (each datagram with
// its buffer's overhead) and the datagrams dropped.
struct UdpSocket {
    int port = 0;
    uint64_t queued = 0;
    uint64_t drops = 0;
};
inline std::vector<UdpSocket> UdpSockets() {
    std::vector<UdpSocket> sockets;
    const std::string table = ReadUnixFile("/proc/net/udp");
    size_t at = table.find('\n');
    while (at != std::string::npos && at + 1 < table.size()) {
        const size_t end = table.find('\n', at + 1);
        const std::string row = table.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
        char local[64] = {}, queues[64] = {};
        unsigned sl = 0;
        unsigned long long drops = 0;
        if (std::sscanf(row.c_str(), " %u: %63s %*s %*s %63s %*s %*s %*s %*s %*s %*s %*s %llu", &sl, local, queues,
                        &drops) != 4)
            continue;
        const char* colon = std::strchr(local, ':');
        const char* rx = std::strchr(queues, ':');
        if (!colon || !rx) continue;
        sockets.push_back({int(std::strtol(colon + 1, nullptr, 16)), std::strtoull(rx + 1, nullptr, 16), drops});
    }
    return sockets;
}

// The edit boxes of a dialog from the top down.
inline std::vector<HWND> EditsTopDown(HWND dialog) {
    ChildQuery q;
    q.cls = "Edit";
    std::vector<HWND> edits = FindChildren(dialog, q);
    std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) { return ScreenRect(a).top < ScreenRect(b).top; });
    return edits;
}

// "产生告警" and "告警消失" in GB2312, as the program writes them after a name.
const std::string kRaised = "\xB2\xFA\xC9\xFA\xB8\xE6\xBE\xAF";
const std::string kCleared = "\xB8\xE6\xBE\xAF\xCF\xFB\xCA\xA7";
// The INI keys of the inputs begin with "通道" in GB2312.
const std::string kInputKey = "\xCD\xA8\xB5\xC0";

inline ChildQuery Of(const char* cls, const char* text = "") {
    ChildQuery q;
    q.cls = cls;
    q.text = text;
    return q;
}

inline std::string SettingsXml(const std::string& port, const std::string& counts, const std::string& start) {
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
        ASSERT_GT(port_, 0) << "no free port from 1024 to 9999";
    }
    void TearDown() override {
        if (proc_.Valid() && proc_.Running()) proc_.Kill();
        sim_.Quit();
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
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForWindows());
    }
    void Launch() {
        proc_ = Process::Start(dir_ + "Sentova.exe", "", dir_);
        ASSERT_TRUE(proc_.Valid());
    }
    // The tray, information and main windows of the started program.
    void WaitForWindows() {
        WindowQuery q;
        q.cls = "TTrayIconWindow";
        q.pid = proc_.Pid();
        q.visibleOnly = false;
        tray_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(tray_ != nullptr) << WhyNoWindow(proc_, "Sentova.exe");
        q.cls = "TFmAlarmInfo";
        info_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(info_ != nullptr) << WhyNoWindow(proc_, "Sentova.exe");
        q.cls = "TFmMain";
        main_ = WaitForWindow(q, kWaitMs);
        ASSERT_TRUE(main_ != nullptr) << WhyNoWindow(proc_, "Sentova.exe");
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
            proc_.Pid(), [&] { PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP); }, item, done, true);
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
        const bool ok = ChooseFromPopupMenu(
            proc_.Pid(), [&] { ClickAsync(button); }, view,
            [&] { return ShownView() && !FindChildren(info_, Of("Static", title.c_str())).empty(); }, true);
        return ok ? ShownView() : nullptr;
    }
    // The n-th input report of a run, then a disk report behind it that marks
    // it handled: the external-alarm view and its log then read as given.
    void ExpectInputStep(const std::string& command, size_t n, const Rows& rows, const std::string& log) {
        ASSERT_NO_FATAL_FAILURE(Send(command));
        ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1"));
        const HWND disks = ChooseView(kDisks);
        ASSERT_TRUE(disks != nullptr);
        ASSERT_TRUE(WaitUntil([&] { return ListViewRows(disks).size() == n; }, kWaitMs));
        const HWND external = ChooseView(kExternal);
        ASSERT_TRUE(external != nullptr);
        EXPECT_EQ(Stamped(ListViewRows(external)), rows);
        EXPECT_EQ(StampedLines(Log("ExternalAlarm@127.0.0.1.log")), log);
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
    std::string WaitLog(const std::string& name, size_t lines, int timeoutMs = kWaitMs) {
        std::string bytes;
        WaitUntil([&] {
            bytes = Log(name);
            size_t n = 0;
            for (char c : bytes) n += c == '\n';
            return n >= lines;
        }, timeoutMs);
        return bytes;
    }

    testsupport::TempFolder folder_{"kx-sentova"};
    std::string dir_;
    Recsim sim_;
    int port_ = 0;
    Process proc_;
    HWND tray_ = nullptr, main_ = nullptr, info_ = nullptr;
};

// Whether the icon's picture shows a pixel of `colour` in the platform's tray.
inline bool TrayShows(uint32_t colour) { return testsupport::FindInTray(colour); }

constexpr uint32_t kNormal = 0x00A000, kFrameRed = 0xFF0000, kFrameYellow = 0xFFFF00, kFrameBlue = 0x0000FF;

}  // namespace sentovatest
