// Yarrow.dll's players as the client drives them: a wall in a test form, a
// live stream from the native recorder simulator over TCP, UDP and multicast
// handed over by socket, and a remote playback fed by a small server here.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "login.h"
#include "longtime.h"
#include "stream.h"
#include "yarrow.h"

namespace {

constexpr int kPanelW = 704, kPanelH = 576;

// ---- sockets ----

class Socket {
public:
    explicit Socket(SOCKET s = INVALID_SOCKET) : s_(s) {}
    ~Socket() { reset(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return s_; }
    void reset(SOCKET s = INVALID_SOCKET) {
        if (s_ != INVALID_SOCKET) closesocket(s_);
        s_ = s;
    }

private:
    SOCKET s_;
};

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

void SetTimeout(SOCKET s, DWORD ms) {
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

bool RecvAll(SOCKET s, uint8_t* p, int n) {
    while (n > 0) {
        int r = recv(s, reinterpret_cast<char*>(p), n, 0);
        if (r <= 0) return false;
        p += r;
        n -= r;
    }
    return true;
}

std::string DosPath(const std::string& unix_path) {
    std::string d = "Z:" + unix_path;
    for (char& c : d)
        if (c == '/') c = '\\';
    return d;
}

[[maybe_unused]] bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// A TCP server on loopback that accepts one connection and runs `script` on it.
class TinyServer {
public:
    explicit TinyServer(std::function<void(SOCKET)> script) : script_(std::move(script)) {
        listener_.reset(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a = Loopback(0);
        bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_.get(), 1);
        int len = sizeof a;
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            SOCKET c = accept(listener_.get(), nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            script_(c);
            shutdown(c, SD_SEND);
            closesocket(c);
        });
    }
    ~TinyServer() {
        quit = true;
        listener_.reset();
        if (thread_.joinable()) thread_.join();
    }
    // A client socket connected to the server.
    SOCKET Connect() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(port_);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }
    std::atomic<bool> quit{false};

private:
    std::function<void(SOCKET)> script_;
    Socket listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Sends data in pieces; false when the peer went away or the server quits.
[[maybe_unused]] bool SendPaced(SOCKET s, const uint8_t* p, size_t n, size_t piece, DWORD pause_ms, const std::atomic<bool>& quit) {
    while (n > 0 && !quit) {
        int k = int(n < piece ? n : piece);
        int r = send(s, reinterpret_cast<const char*>(p), k, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        if (pause_ms) Sleep(pause_ms);
    }
    return !quit;
}

// ---- the wall's test form ----

struct PlayEnd {
    WPARAM reason;
    LPARAM handle;
};
std::vector<PlayEnd> g_ends;

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PLAY_END) {
        g_ends.push_back({wp, lp});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Pumps messages until pred holds or ms passed.
bool WaitFor(const std::function<bool()>& pred, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (pred()) return true;
        if (GetTickCount() - start >= ms) return false;
        Sleep(10);
    }
}

// The test pattern's bars, left to right.
const COLORREF kBars[8] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                           RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};

bool Near(COLORREF a, COLORREF b) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= 48 &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= 48 &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= 48;
}

std::string Hex(COLORREF c) {
    char t[16];
    std::snprintf(t, sizeof t, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return t;
}

uint32_t NowLongTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    media::LOCAL_DATE d{uint16_t(st.wYear), uint8_t(st.wMonth), uint8_t(st.wDay)};
    media::LOCAL_TIME t{uint8_t(st.wHour), uint8_t(st.wMinute), uint8_t(st.wSecond)};
    return media::TimeToLong(d, t);
}

class YarrowPlayers : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
            wc.lpszClassName = L"KxPlayerForm";
            RegisterClassW(&wc);
            wc.lpfnWndProc = PanelProc;
            wc.lpszClassName = L"KxPlayerPanel";
            RegisterClassW(&wc);
            registered = true;
        }
        form_ = CreateWindowExW(0, L"KxPlayerForm", L"players", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                kPanelW + 20, kPanelH + 20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        panel_ = CreateWindowExW(0, L"KxPlayerPanel", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, kPanelW,
                                 kPanelH, form_, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(panel_, nullptr);
        // One window filling the panel.
        ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 0), 1);
        video_ = GetWindow(panel_, GW_CHILD);
        ASSERT_NE(video_, nullptr);
        g_ends.clear();
        Pump();
    }

    void TearDown() override {
        YarrowerCleanup();
        if (form_) DestroyWindow(form_);
        Pump();
        StopSim();
        WSACleanup();
    }

    // ---- the simulator ----

    void StartSim(const std::string& args) {
        std::string unix_path = RECSIM_UNIX_PATH;
        if (GetFileAttributesA(DosPath(unix_path).c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "no native simulator at " << unix_path;
        static int run = 0;
        std::string ready = "/tmp/kx-yarrow-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++run);
        ready_dos_ = DosPath(ready);
        DeleteFileA(ready_dos_.c_str());
        std::string cmd = unix_path + " --exit-after 120 --ready-file " + ready + " --group-port " +
                          std::to_string(33000 + GetCurrentProcessId() % 1000 * 16) + " " + args;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            if (FILE* f = std::fopen(ready_dos_.c_str(), "r")) {
                int p = 0, c = 0;
                if (std::fscanf(f, "port=%d control=%d", &p, &c) == 2) {
                    port_ = uint16_t(p);
                    control_ = uint16_t(c);
                }
                std::fclose(f);
            }
            if (port_ == 0) Sleep(50);
        }
        ASSERT_NE(port_, 0) << "the simulator did not get ready";
    }

    void StopSim() {
        if (control_ != 0) Control("quit");
        control_ = port_ = 0;
        if (!ready_dos_.empty()) DeleteFileA(ready_dos_.c_str());
    }

    std::string Control(const std::string& line) {
        Socket c(socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in a = Loopback(control_);
        if (connect(c.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "err connect";
        std::string out = line + "\n";
        send(c.get(), out.data(), int(out.size()), 0);
        SetTimeout(c.get(), 5000);
        std::string answer;
        char ch;
        while (recv(c.get(), &ch, 1, 0) == 1 && ch != '\n') answer += ch;
        return answer;
    }

    // Logs in a live session and opens channel `channel`; the socket that
    // carries the stream and the player mode for it.
    bool OpenLive(uint32_t channel, SOCKET* stream, int* mode) {
        tcp_.reset(socket(AF_INET, SOCK_STREAM, 0));
        SetTimeout(tcp_.get(), 3000);
        sockaddr_in sim = Loopback(port_);
        if (connect(tcp_.get(), reinterpret_cast<sockaddr*>(&sim), sizeof sim) != 0) return false;
        uint8_t req[proto::kLoginRequestSize];
        proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginLive, "123456"), req);
        if (send(tcp_.get(), reinterpret_cast<const char*>(req), sizeof req, 0) != int(sizeof req)) return false;
        uint8_t in[proto::kLoginReplySize];
        proto::LOGINREPLY login;
        if (!RecvAll(tcp_.get(), in, sizeof in) || !proto::DecodeLoginReply(in, sizeof in, &login) ||
            !proto::LoginAccepted(login))
            return false;
        session_ = login.session;

        udp_.reset(socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in local = Loopback(0);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        bind(udp_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
        SetTimeout(udp_.get(), 3000);
        uint8_t out[proto::kStreamRequestSize];
        proto::EncodeStreamRequest(proto::MakeStreamOpen(session_, channel), out);
        sendto(udp_.get(), reinterpret_cast<const char*>(out), sizeof out, 0, reinterpret_cast<sockaddr*>(&sim),
               sizeof sim);
        uint8_t rep[proto::kStreamReplySize] = {};
        if (recv(udp_.get(), reinterpret_cast<char*>(rep), sizeof rep, 0) != int(sizeof rep)) return false;
        proto::STREAMREPLY reply;
        if (!proto::DecodeStreamReply(rep, sizeof rep, &reply) ||
            reply.header.command != proto::ExpectedReply(proto::kCmdStreamOpen))
            return false;
        reply_ = reply;
        switch (reply.transport) {
            case proto::kTransportTcp:
                *stream = tcp_.get();
                *mode = 1;
                return true;
            case proto::kTransportUdp:
                *stream = udp_.get();
                *mode = 4;
                return true;
            case proto::kTransportMulticast: {
                member_.reset(socket(AF_INET, SOCK_DGRAM, 0));
                BOOL on = TRUE;
                setsockopt(member_.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
                sockaddr_in g{};
                g.sin_family = AF_INET;
                g.sin_port = htons(reply.port);
                if (bind(member_.get(), reinterpret_cast<sockaddr*>(&g), sizeof g) != 0) return false;
                ip_mreq m{};
                inet_pton(AF_INET, proto::GroupText(reply.group).c_str(), &m.imr_multiaddr);
                m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
                if (setsockopt(member_.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m),
                               sizeof m) != 0)
                    return false;
                *stream = member_.get();
                *mode = 3;
                return true;
            }
        }
        return false;
    }

    // ---- checks ----

    int Cmd(int handle, int code, INT_PTR arg = 0) { return YarrowerSendCommand(handle, code, arg); }

    bool WaitPictures(int handle, int n, DWORD ms) {
        return WaitFor([&] { return Cmd(handle, kCmdPictures) >= n; }, ms);
    }

    // The middle of each bar, a third of the way down the window.
    void ExpectBars() {
        Pump();
        RECT r;
        GetClientRect(video_, &r);
        HDC dc = GetDC(video_);
        std::string got;
        int good = 0;
        for (int i = 0; i < 8; ++i) {
            int x = (2 * i + 1) * r.right / 16;
            COLORREF c = GetPixel(dc, x, r.bottom / 3);
            got += Hex(c) + " ";
            if (Near(c, kBars[i])) ++good;
        }
        ReleaseDC(video_, dc);
        EXPECT_EQ(good, 8) << "bars seen: " << got;
    }

    HWND form_ = nullptr, panel_ = nullptr, video_ = nullptr;
    uint16_t port_ = 0, control_ = 0;
    std::string ready_dos_;
    Socket tcp_, udp_, member_;
    uint8_t session_ = 0;
    proto::STREAMREPLY reply_;
};

// A live stream in each transport: the wall window shows the test pattern's bars.
struct TransportCase {
    const char* name;
    const char* transport;
    int mode;
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class LiveTransports : public YarrowPlayers, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(LiveTransports, ShowsTheColourBars) {
    StartSim(std::string("--transport ") + GetParam().transport);
    if (IsSkipped()) return;
    SOCKET s;
    int mode;
    ASSERT_TRUE(OpenLive(1, &s, &mode));
    ASSERT_EQ(mode, GetParam().mode);
    int h = NetOpenPlayer(0, s, mode, panel_, 0);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(Cmd(h, kCmdOverlayMask, 15), 0);
    EXPECT_EQ(Cmd(h, kCmdRun, 0), 0);
    if (!WaitPictures(h, 10, 8000)) {
        if (mode == 3) GTEST_SKIP() << "no multicast picture reached wine on loopback";
        FAIL() << "pictures: " << Cmd(h, kCmdPictures);
    }
    ExpectBars();
    EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioBlocks) >= 5; }, 3000)) << Cmd(h, kCmdAudioBlocks);
    uint32_t t = uint32_t(Cmd(h, kCmdPlayTime));
    uint32_t now = NowLongTime();
    EXPECT_LT(t > now ? t - now : now - t, 86400u) << t << " vs " << now;
    DWORD start = GetTickCount();
    NetClosePlayer(h);
    EXPECT_LT(GetTickCount() - start, 1000u) << "close took too long";
    EXPECT_EQ(Cmd(h, kCmdPlayTime), -1);
    Pump();
    EXPECT_TRUE(g_ends.empty());
}

INSTANTIATE_TEST_SUITE_P(Yarrow, LiveTransports,
                         ::testing::Values(TransportCase{"Tcp", "tcp", 1}, TransportCase{"Udp", "udp", 4},
                                           TransportCase{"Multicast", "multicast", 3}),
                         [](const ::testing::TestParamInfo<TransportCase>& i) { return std::string(i.param.name); });

}  // namespace
