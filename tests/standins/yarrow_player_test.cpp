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
#include <memory>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/busy.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/pacelog.h"
#include "tests/support/pesocket.h"
#include "tests/support/recsim.h"
#include "tests/support/smalldisk.h"
#include "tests/support/wait.h"
#include "media/common/backlinkwalk.h"
#include "media/common/frame.h"
#include "recorder/proto/login.h"
#include "media/common/longtime.h"
#include "recorder/proto/stream.h"
#include "outside/yarrow/yarrow.h"

namespace {

constexpr int kPanelW = 704, kPanelH = 576;

// ---- sockets ----

using pesocket::Loopback;
using pesocket::RecvAll;
using pesocket::SetTimeout;
using pesocket::Socket;

using testsupport::EndsWithinHangBound;
using testsupport::HoldsFor;
using testsupport::JudgePace;
using testsupport::PaceLogFile;
using testsupport::PacedPicture;
using testsupport::PaceVerdict;
using testsupport::ReadPaceLog;
using testsupport::ReadBytes;
using testsupport::WaitUntil;
using testsupport::WinePath;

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
    // The recorder keeps its end open until the test is done with it.
    void HoldOpen() const {
        while (!quit) Sleep(10);
    }
    // A live player drops the pictures that come before its run: a script
    // that sends a whole file waits for the test to have run the player.
    void WaitForRun() const {
        while (!run && !quit) Sleep(1);
    }
    std::atomic<bool> quit{false}, run{false};

private:
    std::function<void(SOCKET)> script_;
    Socket listener_;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Sends data in pieces; false when the peer went away or the server quits.
bool SendPaced(SOCKET s, const uint8_t* p, size_t n, size_t piece, DWORD pause_ms, const std::atomic<bool>& quit) {
    while (n > 0 && !quit) {
        int k = int(n < piece ? n : piece);
        int r = send(s, reinterpret_cast<const char*>(p), k, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        if (pause_ms) Sleep(pause_ms);  // the recorder's pace: data that arrives over time
    }
    return !quit;
}

// A peer that keeps a reader waiting for the rest of a frame without ever
// looking stalled: a byte a second, until the test ends. A close that waited
// for data would then wait past any bound.
void Trickle(SOCKET s, const std::atomic<bool>& quit) {
    const uint8_t zero = 0;
    while (!quit && send(s, reinterpret_cast<const char*>(&zero), 1, 0) == 1) Sleep(1000);
}

// ---- the wall's test form ----

struct PlayEnd {
    WPARAM reason;
    LPARAM handle;
};
std::vector<PlayEnd> g_ends;
// WM_RECORD_CUT: the ended recording's serial and the player.
std::vector<PlayEnd> g_cuts;

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PLAY_END) {
        g_ends.push_back({wp, lp});
        return 0;
    }
    if (msg == WM_RECORD_CUT) {
        g_cuts.push_back({wp, lp});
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
    return WaitUntil([&] { return Pump(), pred(); }, int(ms));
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

std::string TempFile(const char* name) {
    static testsupport::TempFolder folder("kx-yarrow");
    return folder.File(name);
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
        g_cuts.clear();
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
        if (!testsupport::Recsim::Present())
            GTEST_SKIP() << "no native simulator at " << testsupport::Recsim::Program();
        std::string error;
        ASSERT_TRUE(sim_.Start("--group-port " + std::to_string(33000 + GetCurrentProcessId() % 1000 * 16) + " " + args,
                               &error))
            << error;
        port_ = uint16_t(sim_.port());
    }

    void StopSim() {
        sim_.Quit();
        port_ = 0;
    }

    std::string Control(const std::string& line) { return sim_.Control(line); }

    // A live session with one channel's stream open: the sockets the
    // session holds, the one that carries the stream and the player mode for it.
    struct LiveStream {
        Socket tcp, udp, member;
        SOCKET stream = INVALID_SOCKET;
        int mode = 0;
        uint8_t session = 0;
        proto::STREAMREPLY reply;
    };

    bool OpenLive(uint32_t channel, LiveStream* live) {
        live->tcp.reset(socket(AF_INET, SOCK_STREAM, 0));
        SetTimeout(live->tcp.get(), 3000);
        sockaddr_in sim = Loopback(port_);
        if (connect(live->tcp.get(), reinterpret_cast<sockaddr*>(&sim), sizeof sim) != 0) return false;
        uint8_t req[proto::kLoginRequestSize];
        proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginLive, "123456"), req);
        if (send(live->tcp.get(), reinterpret_cast<const char*>(req), sizeof req, 0) != int(sizeof req)) return false;
        uint8_t in[proto::kLoginReplySize];
        proto::LOGINREPLY login;
        if (!RecvAll(live->tcp.get(), in, sizeof in) || !proto::DecodeLoginReply(in, sizeof in, &login) ||
            !proto::LoginAccepted(login))
            return false;
        live->session = login.session;

        live->udp.reset(socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in local = Loopback(0);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        bind(live->udp.get(), reinterpret_cast<sockaddr*>(&local), sizeof local);
        SetTimeout(live->udp.get(), 3000);
        uint8_t out[proto::kStreamRequestSize];
        proto::EncodeStreamRequest(proto::MakeStreamOpen(live->session, channel), out);
        sendto(live->udp.get(), reinterpret_cast<const char*>(out), sizeof out, 0, reinterpret_cast<sockaddr*>(&sim),
               sizeof sim);
        uint8_t rep[proto::kStreamReplySize] = {};
        if (recv(live->udp.get(), reinterpret_cast<char*>(rep), sizeof rep, 0) != int(sizeof rep)) return false;
        proto::STREAMREPLY reply;
        if (!proto::DecodeStreamReply(rep, sizeof rep, &reply) ||
            reply.header.command != proto::ExpectedReply(proto::kCmdStreamOpen))
            return false;
        live->reply = reply;
        switch (reply.transport) {
            case proto::kTransportTcp:
                live->stream = live->tcp.get();
                live->mode = 1;
                return true;
            case proto::kTransportUdp:
                live->stream = live->udp.get();
                live->mode = 4;
                return true;
            case proto::kTransportMulticast: {
                live->member.reset(socket(AF_INET, SOCK_DGRAM, 0));
                BOOL on = TRUE;
                setsockopt(live->member.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                           sizeof on);
                sockaddr_in g{};
                g.sin_family = AF_INET;
                g.sin_port = htons(reply.port);
                if (bind(live->member.get(), reinterpret_cast<sockaddr*>(&g), sizeof g) != 0) return false;
                ip_mreq m{};
                inet_pton(AF_INET, proto::GroupText(reply.group).c_str(), &m.imr_multiaddr);
                m.imr_interface.s_addr = htonl(INADDR_ANY);
                if (setsockopt(live->member.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m),
                               sizeof m) != 0)
                    return false;
                live->stream = live->member.get();
                live->mode = 3;
                return true;
            }
        }
        return false;
    }

    // Channel `channel` in the test's one live session.
    bool OpenLive(uint32_t channel, SOCKET* stream, int* mode) {
        if (!OpenLive(channel, &live_)) return false;
        *stream = live_.stream;
        *mode = live_.mode;
        return true;
    }

    // ---- checks ----

    int Cmd(int handle, int code, INT_PTR arg = 0) { return YarrowerSendCommand(handle, code, arg); }

    bool WaitPictures(int handle, int n, DWORD ms) {
        return WaitFor([&] { return Cmd(handle, kCmdPictures) >= n; }, ms);
    }

    // The player's snapshot, as the file it writes.
    void Snapshot(int handle, std::vector<uint8_t>* bytes) {
        std::string path = TempFile("snapshot.bmp");
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ASSERT_EQ(Cmd(handle, kCmdSnapshot, reinterpret_cast<INT_PTR>(f)), 1);
        CloseHandle(f);
        ASSERT_TRUE(ReadBytes(path, bytes));
        DeleteFileA(path.c_str());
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
    testsupport::Recsim sim_;
    uint16_t port_ = 0;
    LiveStream live_;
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
    if (!WaitPictures(h, 10, 20000)) {
        // A test lane has a multicast network of its own: there it must arrive.
        if (mode == 3 && !std::getenv("KX_LANE")) GTEST_SKIP() << "no multicast picture reached wine";
        FAIL() << "pictures: " << Cmd(h, kCmdPictures);
    }
    ExpectBars();
    EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioBlocks) >= 5; }, 3000)) << Cmd(h, kCmdAudioBlocks);
    uint32_t t = uint32_t(Cmd(h, kCmdPlayTime));
    uint32_t now = NowLongTime();
    EXPECT_LT(t > now ? t - now : now - t, 86400u) << t << " vs " << now;
    EXPECT_TRUE(EndsWithinHangBound([&] { NetClosePlayer(h); })) << "the close hung";
    EXPECT_EQ(Cmd(h, kCmdPlayTime), -1);
    Pump();
    EXPECT_TRUE(g_ends.empty());
}

INSTANTIATE_TEST_SUITE_P(Yarrow, LiveTransports,
                         ::testing::Values(TransportCase{"Tcp", "tcp", 1}, TransportCase{"Udp", "udp", 4},
                                           TransportCase{"Multicast", "multicast", 3}),
                         [](const ::testing::TestParamInfo<TransportCase>& i) { return std::string(i.param.name); });


// ---- stream ends ----

TEST_F(YarrowPlayers, TcpStreamClosedByTheRecorderEndsWithReasonOne) {
    StartSim("--transport tcp");
    if (IsSkipped()) return;
    ASSERT_EQ(Control("fault stream.close-after=125"), "ok");
    SOCKET s;
    int mode;
    ASSERT_TRUE(OpenLive(0, &s, &mode));
    int h = NetOpenPlayer(0, s, mode, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    ASSERT_TRUE(WaitFor([] { return !g_ends.empty(); }, 20000)) << "no end of stream";
    EXPECT_EQ(g_ends[0].reason, 1u);
    EXPECT_EQ(g_ends[0].handle, 0);
    EXPECT_GT(Cmd(h, kCmdPictures), 0);
    NetClosePlayer(h);
    g_ends.clear();
    EXPECT_TRUE(HoldsFor(300, [] { return Pump(), g_ends.empty(); })) << "a message after the close";
}

TEST_F(YarrowPlayers, UdpStreamThatStopsEndsWithReasonThree) {
    StartSim("--transport udp");
    if (IsSkipped()) return;
    ASSERT_EQ(Control("fault stream.close-after=30"), "ok");
    SOCKET s;
    int mode;
    ASSERT_TRUE(OpenLive(2, &s, &mode));
    int h = NetOpenPlayer(2 - 2, s, mode, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    ASSERT_TRUE(WaitFor([] { return !g_ends.empty(); }, 10000)) << "no end of stream";
    EXPECT_EQ(g_ends[0].reason, 3u);
    EXPECT_EQ(g_ends[0].handle, 0);
    NetClosePlayer(h);
}

// An end posted just before the close is taken back out of the queue.
TEST_F(YarrowPlayers, CloseRemovesAnEndStillQueued) {
    std::vector<uint8_t> tiny(100, 0x11);
    TinyServer server([&](SOCKET c) { send(c, reinterpret_cast<const char*>(tiny.data()), int(tiny.size()), 0); });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    // The server closes at once; wait without pumping until the end is queued.
    MSG m;
    WaitUntil([&] { return PeekMessageW(&m, panel_, WM_PLAY_END, WM_PLAY_END, PM_NOREMOVE) != FALSE; }, 5000);
    PostMessageW(panel_, WM_PLAY_END, 1, 7);  // another player's
    NetClosePlayer(h);
    Pump();
    ASSERT_EQ(g_ends.size(), 1u);
    EXPECT_EQ(g_ends[0].handle, 7);
}

// ---- recording, snapshot, sound, texts ----

// The 256-byte header block the client fills, with the file's handle at 176.
std::vector<uint8_t> RecordHeader(HANDLE file) {
    std::vector<uint8_t> h(256, 0);
    std::memcpy(h.data(), "VEMAMP4", 7);
    h[7] = 0;
    h[8] = 1;  // 256, little-endian
    std::strcpy(reinterpret_cast<char*>(h.data()) + 48, "host");
    std::strcpy(reinterpret_cast<char*>(h.data()) + 112, "channel");
    uint32_t v = uint32_t(HandleToLong(file));
    std::memcpy(h.data() + 176, &v, 4);
    return h;
}

TEST_F(YarrowPlayers, LiveRecordingSnapshotAndSound) {
    StartSim("--transport tcp");
    if (IsSkipped()) return;
    SOCKET s;
    int mode;
    ASSERT_TRUE(OpenLive(3, &s, &mode));
    int h = NetOpenPlayer(0, s, mode, panel_, 0);
    ASSERT_EQ(h, 0);

    // Nothing shown yet: a snapshot writes nothing.
    std::string bmp_path = TempFile("snap.bmp");
    HANDLE bmp = CreateFileA(bmp_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(bmp, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Cmd(h, kCmdSnapshot, reinterpret_cast<INT_PTR>(bmp)), 0);
    EXPECT_EQ(GetFileSize(bmp, nullptr), 0u);

    Cmd(h, kCmdRun);
    ASSERT_TRUE(WaitPictures(h, 5, 20000));
    // The only window has the focus: its sound plays from the start, stops
    // at volume -10000 and plays again once the volume is up.
    EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioPlayed) >= 5; }, 3000)) << Cmd(h, kCmdAudioPlayed);
    Cmd(h, kCmdVolume, -10000);
    const int muted_at = Cmd(h, kCmdAudioPlayed);
    EXPECT_TRUE(HoldsFor(400, [&] { return Cmd(h, kCmdAudioPlayed) <= muted_at + 1; })) << "sound while muted";
    const int blocks = Cmd(h, kCmdAudioBlocks);
    EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioBlocks) >= blocks + 5; }, 3000)) << "the stream went on";
    Cmd(h, kCmdVolume, 0);
    EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioPlayed) >= muted_at + 5; }, 3000)) << Cmd(h, kCmdAudioPlayed);
    Cmd(h, kCmdVolume, -10000);

    EXPECT_EQ(Cmd(h, kCmdSnapshot, reinterpret_cast<INT_PTR>(bmp)), 1);
    CloseHandle(bmp);
    std::vector<uint8_t> b;
    ASSERT_TRUE(ReadBytes(bmp_path, &b));
    DeleteFileA(bmp_path.c_str());
    ASSERT_EQ(b.size(), 54u + 352 * 3 * 288);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    int32_t w, hh;
    uint16_t bits;
    std::memcpy(&w, &b[18], 4);
    std::memcpy(&hh, &b[22], 4);
    std::memcpy(&bits, &b[28], 2);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(hh, 288);
    EXPECT_EQ(bits, 24);
    // The first bar (white) on the top row of the picture, which a bottom-up
    // file holds last.
    const uint8_t* top = &b[54 + 287 * 352 * 3];
    EXPECT_GT(top[3 * 20], 200);
    EXPECT_GT(top[3 * 20 + 2], 200);

    std::string rec_path = TempFile("rec.mp4");
    HANDLE rec = CreateFileA(rec_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(rec, INVALID_HANDLE_VALUE);
    {
        std::vector<uint8_t> header = RecordHeader(rec);
        EXPECT_EQ(Cmd(h, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 1);
        EXPECT_EQ(Cmd(h, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 0) << "a second start";
        header.assign(256, 0xEE);  // the block is the caller's again
    }
    int before = Cmd(h, kCmdPictures);
    ASSERT_TRUE(WaitPictures(h, before + 25, 5000));
    Cmd(h, kCmdRecordStop);
    DWORD size = GetFileSize(rec, nullptr);
    EXPECT_TRUE(HoldsFor(200, [&] { return GetFileSize(rec, nullptr) == size; })) << "written after the stop";
    CloseHandle(rec);
    ASSERT_TRUE(ReadBytes(rec_path, &b));
    DeleteFileA(rec_path.c_str());
    ASSERT_GT(b.size(), 256u);
    EXPECT_EQ(std::memcmp(b.data(), "VEMAMP4", 7), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[48])), "host");
    const media::BackLinkWalk walk = media::WalkBackLinks(b.data(), b.size(), 256);
    EXPECT_EQ(walk.loose, 0u);
    EXPECT_TRUE(walk.Unbroken());
    EXPECT_GE(walk.frames, 25u);
    NetClosePlayer(h);
}

// A recording onto a small disk that fills: the file is cut back to its last
// whole frame, the player tells the recording's serial (not an end of its
// stream) and plays on; the next recording has a serial of its own.
TEST_F(YarrowPlayers, RecordingTheDiskCannotTakeEndsWithAWholeFrameAndIsToldByItsSerial) {
    StartSim("--transport tcp");
    if (IsSkipped()) return;
    SOCKET s;
    int mode;
    ASSERT_TRUE(OpenLive(0, &s, &mode));
    int h = NetOpenPlayer(0, s, mode, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    ASSERT_TRUE(WaitPictures(h, 5, 20000));
    testsupport::SmallDisk disk(64 << 10);
    ASSERT_TRUE(disk.Ok()) << "no small disk (the test mounts a tmpfs and must run as root)";
    ASSERT_TRUE(testsupport::FillDiskLeaving(disk.Path() + "filler", 24 << 10));
    const std::string rec_path = disk.Path() + "cut.mp4";
    HANDLE rec = CreateFileA(rec_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(rec, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> header = RecordHeader(rec);
    EXPECT_EQ(Cmd(h, kCmdRecordSerial), 0);
    ASSERT_EQ(Cmd(h, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 1);
    const int serial = Cmd(h, kCmdRecordSerial);
    EXPECT_GT(serial, 0);
    ASSERT_TRUE(WaitFor([] { return !g_cuts.empty(); }, 20000)) << "no notice of the cut";
    EXPECT_EQ(g_cuts[0].reason, WPARAM(serial));
    EXPECT_EQ(g_cuts[0].handle, h);
    EXPECT_EQ(Cmd(h, kCmdRecordSerial), 0) << "the recording has ended";
    const int pictures = Cmd(h, kCmdPictures);
    EXPECT_TRUE(WaitPictures(h, pictures + 10, 10000)) << "the player plays on";
    EXPECT_TRUE(g_ends.empty()) << "taken for an end of the stream";
    EXPECT_EQ(g_cuts.size(), 1u);
    CloseHandle(rec);
    std::vector<uint8_t> b;
    ASSERT_TRUE(ReadBytes(rec_path, &b));
    ASSERT_GT(b.size(), 256u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
    size_t at = 256, frames = 0;
    media::FRAME_HEADER fh;
    while (at + media::kFrameHeaderSize <= b.size() && media::DecodeFrameHeader(&b[at], b.size() - at, &fh)) {
        at += media::kFrameHeaderSize + fh.length;
        ++frames;
    }
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(at, b.size()) << "the file ends with a whole frame (" << frames << " of them)";
    // A second recording after room was made: its own serial.
    ASSERT_TRUE(DeleteFileA((disk.Path() + "filler").c_str()));
    HANDLE again = CreateFileA((disk.Path() + "again.mp4").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    header = RecordHeader(again);
    ASSERT_EQ(Cmd(h, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 1);
    EXPECT_NE(Cmd(h, kCmdRecordSerial), serial);
    EXPECT_GT(Cmd(h, kCmdRecordSerial), 0);
    Cmd(h, kCmdRecordStop);
    CloseHandle(again);
    NetClosePlayer(h);
}

// What arrives is what is recorded, byte for byte, up to the stream's end.
TEST_F(YarrowPlayers, RecordingHoldsTheFramesAsTheyArrived) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadBytes(WinePath(YARROW_DATA_UNIX "/play.mp4"), &file));
    std::atomic<bool> go{false};
    TinyServer server([&](SOCKET c) {
        server.WaitForRun();
        size_t half = file.size() / 3;
        SendPaced(c, file.data(), half, 4096, 2, server.quit);
        while (!go && !server.quit) Sleep(5);  // the recorder holds back the rest until told
        SendPaced(c, file.data() + half, file.size() - half, 4096, 2, server.quit);
    });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    server.run = true;
    ASSERT_TRUE(WaitPictures(h, 5, 20000)) << Cmd(h, kCmdPictures) << " " << Cmd(h, kCmdAudioBlocks) << " "
                                          << g_ends.size();
    std::string rec_path = TempFile("same.mp4");
    HANDLE rec = CreateFileA(rec_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<uint8_t> header = RecordHeader(rec);
    ASSERT_EQ(Cmd(h, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 1);
    go = true;
    ASSERT_TRUE(WaitFor([] { return !g_ends.empty(); }, 10000));
    EXPECT_EQ(g_ends[0].reason, 1u);
    Cmd(h, kCmdRecordStop);
    CloseHandle(rec);
    NetClosePlayer(h);
    std::vector<uint8_t> b;
    ASSERT_TRUE(ReadBytes(rec_path, &b));
    DeleteFileA(rec_path.c_str());
    ASSERT_GT(b.size(), 256u + file.size() / 2);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
    size_t at = file.size() - (b.size() - 256);
    EXPECT_TRUE(media::HasFrameMagic(file.data() + at)) << "starts inside a frame";
    EXPECT_TRUE(std::equal(b.begin() + 256, b.end(), file.begin() + std::ptrdiff_t(at)));
}

// Four windows record their live streams at once while every processor is
// busy: each file holds the frames in the order the recorder sent them, so
// every back-link names the frame stored just before it.
TEST_P(LiveTransports, RecordingsMadeUnderLoadKeepTheSendersOrder) {
    StartSim(std::string("--channels 4 --transport ") + GetParam().transport);
    if (IsSkipped()) return;
    YarrowerCleanup();
    ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 1), 2);
    constexpr int kWindows = 4;
    // About four seconds of pictures per window.
    constexpr int kRecordedPictures = 100;
    LiveStream live[kWindows];
    for (int w = 0; w < kWindows; ++w) {
        ASSERT_TRUE(OpenLive(uint32_t(w), &live[w])) << w;
        ASSERT_EQ(live[w].mode, GetParam().mode);
        ASSERT_EQ(NetOpenPlayer(w, live[w].stream, live[w].mode, panel_, 0), w);
        Cmd(w, kCmdRun);
    }
    for (int w = 0; w < kWindows; ++w) {
        if (!WaitPictures(w, 5, 20000)) {
            if (GetParam().mode == 3 && !std::getenv("KX_LANE")) GTEST_SKIP() << "no multicast picture reached wine";
            FAIL() << "window " << w << " pictures: " << Cmd(w, kCmdPictures);
        }
    }

    std::string paths[kWindows];
    HANDLE files[kWindows];
    int started_at[kWindows];
    {
        testsupport::BusyProcessors busy;
        for (int w = 0; w < kWindows; ++w) {
            paths[w] = TempFile(("load" + std::to_string(w) + ".mp4").c_str());
            files[w] = CreateFileA(paths[w].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(files[w], INVALID_HANDLE_VALUE);
            std::vector<uint8_t> header = RecordHeader(files[w]);
            ASSERT_EQ(Cmd(w, kCmdRecordStart, reinterpret_cast<INT_PTR>(header.data())), 1) << w;
            started_at[w] = Cmd(w, kCmdPictures);
        }
        for (int w = 0; w < kWindows; ++w)
            EXPECT_TRUE(WaitPictures(w, started_at[w] + kRecordedPictures, 60000))
                << "window " << w << " pictures: " << Cmd(w, kCmdPictures) - started_at[w];
        for (int w = 0; w < kWindows; ++w) {
            Cmd(w, kCmdRecordStop);
            CloseHandle(files[w]);
        }
    }
    for (int w = 0; w < kWindows; ++w) NetClosePlayer(w);

    for (int w = 0; w < kWindows; ++w) {
        std::vector<uint8_t> b;
        ASSERT_TRUE(ReadBytes(paths[w], &b));
        DeleteFileA(paths[w].c_str());
        ASSERT_GT(b.size(), 256u);
        const media::BackLinkWalk walk = media::WalkBackLinks(b.data(), b.size(), 256);
        EXPECT_GE(walk.frames, uint64_t(kRecordedPictures)) << "window " << w;
        EXPECT_EQ(walk.loose, 0u) << "window " << w;
        EXPECT_TRUE(walk.Unbroken()) << "window " << w << ": " << walk.breaks << " of " << walk.frames
                                     << " frames out of the sender's order, the last at byte " << walk.break_at
                                     << " (back-link " << walk.break_link << ", frame before it "
                                     << walk.break_found << " bytes); reached back " << walk.reached;
    }
}

// The texts lie over the picture's top left corner, a white bar, in white
// with a black shadow.
TEST_F(YarrowPlayers, OnScreenTextsFollowTheMask) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadBytes(WinePath(YARROW_DATA_UNIX "/play.mp4"), &file));
    TinyServer server([&](SOCKET c) {
        server.WaitForRun();
        // About the stream's own rate, as a recorder sends it: pictures keep
        // coming after the mask changes.
        SendPaced(c, file.data(), file.size(), 1024, 100, server.quit);
        server.HoldOpen();
    });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdHostText, reinterpret_cast<INT_PTR>("HOSTHOSTHOST"));
    Cmd(h, kCmdChannelText, 0);  // a null text is an empty one
    Cmd(h, kCmdRun);
    server.run = true;
    auto dark = [&] {
        HDC dc = GetDC(video_);
        int n = 0;
        for (int y = 2; y < 40; ++y)
            for (int x = 4; x < 80; ++x)
                if (GetRValue(GetPixel(dc, x, y)) < 64) ++n;
        ReleaseDC(video_, dc);
        return n;
    };
    ASSERT_TRUE(WaitPictures(h, 3, 20000));
    int pictures = Cmd(h, kCmdPictures);
    WaitPictures(h, pictures + 2, 2000);
    EXPECT_EQ(dark(), 0);
    Cmd(h, kCmdOverlayMask, 4);
    pictures = Cmd(h, kCmdPictures);
    ASSERT_TRUE(WaitPictures(h, pictures + 2, 20000));
    // A picture is counted when decoded and drawn at the window's next paint.
    EXPECT_TRUE(WaitFor([&] { return dark() > 10; }, 20000)) << dark();
    NetClosePlayer(h);
}

// What the operator sees of a held picture, pixel for pixel: the snapshot's
// picture stretched to the window, the texts drawn over it (black shadow one
// pixel right and down, then white, from (6, 4)), and the focus frame.
struct ScreenCase {
    const char* name;
    int split;  // the wall's split mode: 0 one window, 3 nine
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class PictureOnScreen : public YarrowPlayers, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PictureOnScreen, IsThePictureWithTheTextsAndFrameDrawnOverIt) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadBytes(WinePath(YARROW_DATA_UNIX "/play.mp4"), &file));
    TinyServer server([&](SOCKET c) {
        SendPaced(c, file.data(), file.size(), 1024, 100, server.quit);
        server.HoldOpen();
    });
    YarrowerCleanup();
    ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 3), 3);  // nine windows
    ASSERT_EQ(YarrowerSetSplitMode(0, GetParam().split), 0);
    video_ = nullptr;
    for (HWND w = GetWindow(panel_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindowLongPtrW(w, GWLP_USERDATA) == 0) video_ = w;
    ASSERT_NE(video_, nullptr);
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    const std::vector<std::string> lines = {"Gate house 7", "Door: north yard"};
    Cmd(h, kCmdHostText, reinterpret_cast<INT_PTR>(lines[0].c_str()));
    Cmd(h, kCmdChannelText, reinterpret_cast<INT_PTR>(lines[1].c_str()));
    Cmd(h, kCmdOverlayMask, 12);
    Cmd(h, kCmdRun);
    ASSERT_TRUE(WaitPictures(h, 3, 20000));
    Cmd(h, kCmdPause);
    // A picture decoded as the pause came is still shown; then the picture holds.
    int pictures = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            int now = Cmd(h, kCmdPictures);
            bool same = now == pictures;
            pictures = now;
            return same && HoldsFor(300, [&] { return Cmd(h, kCmdPictures) == now; });
        },
        5000));
    Pump();

    std::vector<uint8_t> b;
    ASSERT_NO_FATAL_FAILURE(Snapshot(h, &b));
    ASSERT_EQ(b.size(), 54u + 352 * 3 * 288);
    std::vector<uint32_t> picture(352 * 288);  // bottom-up, as the file
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint32_t(b[54 + 3 * i]) | uint32_t(b[55 + 3 * i]) << 8 | uint32_t(b[56 + 3 * i]) << 16;

    RECT r;
    GetClientRect(video_, &r);
    ASSERT_GT(r.right, 0);
    ASSERT_GT(r.bottom, 0);
    testsupport::Dib want(r.right, r.bottom), seen(r.right, r.bottom);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = 352;
    bmi.bmiHeader.biHeight = 288;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(want.dc(), COLORONCOLOR);
    StretchDIBits(want.dc(), 0, 0, r.right, r.bottom, 0, 0, 352, 288, picture.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    HGDIOBJ font = SelectObject(want.dc(), GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(want.dc(), TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(want.dc(), &tm);
    int y = 4;
    for (const std::string& line : lines) {
        SetTextColor(want.dc(), RGB(0, 0, 0));
        TextOutA(want.dc(), 7, y + 1, line.c_str(), int(line.size()));
        SetTextColor(want.dc(), RGB(255, 255, 255));
        TextOutA(want.dc(), 6, y, line.c_str(), int(line.size()));
        y += tm.tmHeight + 2;
    }
    SelectObject(want.dc(), font);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));  // the only player's window has the focus
    RECT frame = r;
    for (int i = 0; i < 2; ++i, InflateRect(&frame, -1, -1)) FrameRect(want.dc(), &frame, green);
    DeleteObject(green);

    HDC dc = GetDC(video_);
    BitBlt(seen.dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(video_, dc);
    GdiFlush();
    // Antialiased text edges blend by the platform's own rounding, not by
    // the picture's value alone: there a step of one is allowed.
    auto apart = [](uint32_t a, uint32_t b) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return most;
    };
    int differ = 0;
    std::string first;
    for (int yy = 0; yy < r.bottom; ++yy)
        for (int x = 0; x < r.right; ++x)
            if (apart(want.At(x, yy), seen.At(x, yy)) > 1 && differ++ == 0) {
                char t[96];
                std::snprintf(t, sizeof t, "(%d, %d) %06x, drawn here %06x", x, yy, unsigned(seen.At(x, yy)),
                              unsigned(want.At(x, yy)));
                first = t;
            }
    EXPECT_EQ(differ, 0) << "first: " << first;
    NetClosePlayer(h);
}

INSTANTIATE_TEST_SUITE_P(Yarrow, PictureOnScreen,
                         ::testing::Values(ScreenCase{"OneWindow", 0}, ScreenCase{"NineWindows", 3}),
                         [](const ::testing::TestParamInfo<ScreenCase>& i) { return std::string(i.param.name); });

// What a test in another process reads through the wall window.
TEST_F(YarrowPlayers, QueriesTellWhatTheClientSet) {
    TinyServer server([&](SOCKET) { server.HoldOpen(); });
    Socket s(server.Connect());
    EXPECT_EQ(SendMessageW(video_, YARROW_WM_QUERY, kCmdOverlayNow, 0), -1) << "no player yet";
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdVolume, -2500);
    Cmd(h, kCmdOverlayMask, 0x16);
    Cmd(h, kCmdHostText, reinterpret_cast<INT_PTR>("Gate"));
    Cmd(h, kCmdChannelText, reinterpret_cast<INT_PTR>("Door:"));
    EXPECT_EQ(Cmd(h, kCmdVolumeNow), -2500);
    EXPECT_EQ(Cmd(h, kCmdOverlayNow), 6);
    struct Case {
        int code;
        LPARAM argument;
        LRESULT want;
    };
    const Case cases[] = {
        {kCmdVolumeNow, 0, -2500}, {kCmdOverlayNow, 0, 6},      {kCmdHostTextAt, 0, 'G'},
        {kCmdHostTextAt, 3, 'e'},  {kCmdHostTextAt, 4, 0},      {kCmdHostTextAt, -1, 0},
        {kCmdChannelTextAt, 4, ':'}, {kCmdChannelTextAt, 5, 0}, {kCmdRun, 0, -1},
        {kCmdVolume, -10000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageW(video_, YARROW_WM_QUERY, c.code, c.argument), c.want) << c.code << " " << c.argument;
    // Commands are not taken through the message: the volume stayed.
    EXPECT_EQ(Cmd(h, kCmdVolumeNow), -2500);
    NetClosePlayer(h);
}

// ---- outside input ----

// Bytes that are no frames are skipped; a stalled peer never holds the close.
TEST_F(YarrowPlayers, GarbageIsSkippedAndAStalledPeerClosesPromptly) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadBytes(WinePath(YARROW_DATA_UNIX "/play.mp4"), &file));
    std::vector<uint8_t> junk(100000);
    uint32_t x = 12345;
    for (uint8_t& b : junk) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    // A header announcing a long payload that never comes in full.
    const uint8_t cut[] = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3};
    TinyServer server([&](SOCKET c) {
        server.WaitForRun();
        SendPaced(c, junk.data(), junk.size(), 8192, 1, server.quit);
        SendPaced(c, file.data(), file.size() / 2, 8192, 1, server.quit);
        SendPaced(c, cut, sizeof cut, sizeof cut, 0, server.quit);
        Trickle(c, server.quit);
        server.HoldOpen();
    });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    server.run = true;
    ASSERT_TRUE(WaitPictures(h, 20, 20000));
    ExpectBars();
    EXPECT_TRUE(HoldsFor(300, [] { return Pump(), g_ends.empty(); }));
    EXPECT_TRUE(EndsWithinHangBound([&] { NetClosePlayer(h); })) << "the close waited for the peer";
}

TEST_F(YarrowPlayers, BadHandlesAndArguments) {
    EXPECT_EQ(YarrowerSendCommand(0, kCmdRun, 0), -1);
    EXPECT_EQ(YarrowerSendCommand(-1, kCmdPlayTime, 0), -1);
    EXPECT_EQ(YarrowerSendCommand(9, kCmdPlayTime, 0), -1);
    EXPECT_EQ(NetOpenPlayer(1, 0, 1, panel_, 0), -1) << "a wall of one window";
    Socket s(socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(NetOpenPlayer(0, s.get(), 5, panel_, 0), -1) << "unknown mode";
    EXPECT_EQ(NetOpenPlayer(0, INVALID_SOCKET, 1, panel_, 0), -1);
    NetClosePlayer(0);
    NetClosePlayer(42);
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);  // not connected: the player ends
    ASSERT_EQ(h, 0);
    EXPECT_EQ(Cmd(h, kCmdRecordStart, 0), 0);
    EXPECT_EQ(Cmd(h, kCmdSnapshot, 0), 0);
    EXPECT_EQ(Cmd(h, kCmdJump, 0), 0) << "no jump in a live stream";
    NetClosePlayer(h);
}

// ---- remote playback ----

class Playback : public YarrowPlayers {
protected:
    void SetUp() override {
        YarrowPlayers::SetUp();
        ASSERT_TRUE(ReadBytes(WinePath(YARROW_DATA_UNIX "/play.mp4"), &file_));
        media::LOCAL_DATE d{2026, 1, 1};
        media::LOCAL_TIME t{12, 0, 0};
        start_ = media::TimeToLong(d, t);
    }
    // A recorder that sends the whole file at once and keeps the session open.
    void Serve() {
        server_ = std::make_unique<TinyServer>([this](SOCKET c) {
            SendPaced(c, file_.data(), file_.size(), 65536, 0, server_->quit);
            server_->HoldOpen();
        });
        sock_.reset(server_->Connect());
    }
    int Time(int h) { return Cmd(h, kCmdPlayTime); }

    // The player starts its schedule again after a hold-up of a second.
    static constexpr int64_t kRestartAfterUs = 1000000;
    PaceLogFile log_;
    std::vector<uint8_t> file_;
    uint32_t start_ = 0;
    std::unique_ptr<TinyServer> server_;
    Socket sock_;
};

TEST_F(Playback, PlaysAtThePictureRateToTheEnd) {
    Serve();
    int h = NetOpenPlayer(0, sock_.get(), 2, panel_, 0);
    ASSERT_EQ(h, 0);
    EXPECT_TRUE(HoldsFor(300, [&] { return Cmd(h, kCmdPictures) == 0; })) << "shown before the run";
    Cmd(h, kCmdRun, INT_PTR(file_.size()));
    ASSERT_TRUE(WaitPictures(h, 16, 20000));
    ExpectBars();
    uint32_t t = uint32_t(Time(h));
    EXPECT_GE(t, start_);
    EXPECT_LE(t, start_ + 4);
    ASSERT_TRUE(WaitFor([] { return !g_ends.empty(); }, 60000));
    EXPECT_EQ(g_ends[0].reason, 1u);
    EXPECT_GE(Cmd(h, kCmdPictures), 95);
    EXPECT_EQ(uint32_t(Time(h)), start_ + 3);
    NetClosePlayer(h);
    // 25 pictures a second, each one frame time after the one before by the
    // player's own clock, and none before its time.
    const std::vector<PacedPicture> pictures = ReadPaceLog(log_.path(), "yarrow-0");
    ASSERT_GE(pictures.size(), 95u);
    size_t off_rate = 0;
    for (size_t k = 1; k < pictures.size(); ++k) off_rate += pictures[k].interval_us != 40000;
    EXPECT_EQ(0u, off_rate) << "pictures paced at another interval";
    const PaceVerdict verdict = JudgePace(pictures, 0, kRestartAfterUs);
    EXPECT_TRUE(verdict.faults.empty()) << verdict.Text();
}

TEST_F(Playback, PauseStepJumpAndSpeed) {
    Serve();
    int h = NetOpenPlayer(0, sock_.get(), 2, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun, INT_PTR(file_.size()));
    ASSERT_TRUE(WaitFor([&] { return uint32_t(Time(h)) >= start_ + 2; }, 5000));

    Cmd(h, kCmdPause);
    WaitFor([] { return false; }, 200);
    int paused = Cmd(h, kCmdPictures);
    EXPECT_TRUE(HoldsFor(500, [&] { return Pump(), Cmd(h, kCmdPictures) == paused; })) << "pictures while paused";
    Cmd(h, kCmdStep);
    EXPECT_TRUE(WaitPictures(h, paused + 1, 1000));
    EXPECT_TRUE(HoldsFor(300, [&] { return Pump(), Cmd(h, kCmdPictures) == paused + 1; })) << "a step shows one picture";

    // Back to the start: the first key picture.
    EXPECT_EQ(Cmd(h, kCmdJump, 0), 1);
    EXPECT_EQ(Cmd(h, kCmdJump, INT_PTR(file_.size())), 0) << "beyond the end";
    Cmd(h, kCmdSpeed, 4);
    Cmd(h, kCmdRun);
    EXPECT_TRUE(WaitFor([&] { return uint32_t(Time(h)) == start_; }, 1000));
    ASSERT_TRUE(WaitFor([] { return !g_ends.empty(); }, 60000));
    EXPECT_EQ(g_ends[0].reason, 1u);
    NetClosePlayer(h);
    // From the jump on, four times as fast: 10 ms between pictures by the
    // player's own clock, a whole file of them.
    const std::vector<PacedPicture> pictures = ReadPaceLog(log_.path(), "yarrow-0");
    size_t fast = 0;
    for (const PacedPicture& p : pictures) fast += p.interval_us == 10000;
    EXPECT_GE(fast, 90u) << "pictures at four times the speed";
    const PaceVerdict verdict = JudgePace(pictures, 0, kRestartAfterUs);
    EXPECT_TRUE(verdict.faults.empty()) << verdict.Text();
}

TEST_F(Playback, CloseWhilePausedOrWaitingForDataIsPrompt) {
    TinyServer server([&](SOCKET c) {
        const size_t half = file_.size() / 2;
        SendPaced(c, file_.data(), half, 65536, 0, server.quit);
        // The rest a byte a second: the player waits for data but never
        // sees a stall, so a close that waited for the data would hang.
        SendPaced(c, file_.data() + half, file_.size() - half, 1, 1000, server.quit);
        server.HoldOpen();
    });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 2, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun, INT_PTR(file_.size()));
    ASSERT_TRUE(WaitFor([&] { return uint32_t(Time(h)) >= start_ + 1; }, 5000));
    // The data ran out, and the player waits for more.
    EXPECT_TRUE(HoldsFor(500, [] { return Pump(), g_ends.empty(); }));
    EXPECT_TRUE(EndsWithinHangBound([&] { NetClosePlayer(h); })) << "the close waited for the data";
}

// ---- sound follows the focus ----

// A wall of four windows with the focus on one of them; a live player opened
// into a window is heard from the start only when that window has the focus
// (the client sends a new player no volume), and the count of blocks played
// shows on the window for other processes too.
TEST_F(YarrowPlayers, OnlyAPlayerOpenedIntoTheFocusedWindowStartsAudible) {
    const struct {
        int focus, window;
        bool audible;
    } cases[] = {{0, 0, true}, {2, 2, true}, {2, 0, false}, {0, 3, false}};
    StartSim("--transport tcp --audio 1");
    if (IsSkipped()) return;
    YarrowerCleanup();
    ASSERT_EQ(YarrowerStartup(panel_, 0, 0, 1), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << ", window " << c.window);
        ASSERT_EQ(YarrowerSetSplitMode(c.focus, 0), 0);  // shown alone, it takes the focus
        ASSERT_EQ(YarrowerSetSplitMode(0, 1), 0);
        ASSERT_EQ(YarrowerGetFocus(0), c.focus);
        SOCKET s;
        int mode;
        ASSERT_TRUE(OpenLive(1, &s, &mode));
        int h = NetOpenPlayer(c.window, s, mode, panel_, 0);
        ASSERT_EQ(h, c.window);
        Cmd(h, kCmdRun);
        ASSERT_TRUE(WaitPictures(h, 5, 20000));
        HWND video = nullptr;
        for (HWND w = GetWindow(panel_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (GetWindowLongPtrW(w, GWLP_USERDATA) == c.window) video = w;
        ASSERT_NE(video, nullptr);
        auto shown = [&] { return int(reinterpret_cast<INT_PTR>(GetPropW(video, L"YarrowAudioPlayed"))); };
        if (c.audible) {
            EXPECT_TRUE(WaitFor([&] { return Cmd(h, kCmdAudioPlayed) >= 5; }, 3000)) << Cmd(h, kCmdAudioPlayed);
            EXPECT_GE(shown(), 5);
        } else {
            const int blocks = Cmd(h, kCmdAudioBlocks);
            EXPECT_TRUE(HoldsFor(600, [&] { return Cmd(h, kCmdAudioPlayed) == 0; })) << Cmd(h, kCmdAudioPlayed);
            EXPECT_GT(Cmd(h, kCmdAudioBlocks), blocks) << "the stream's sound was decoded meanwhile";
            EXPECT_EQ(shown(), 0);
        }
        NetClosePlayer(h);
    }
}

// ---- picture sizes ----

struct SizeCase {
    const char* file;
    int width, height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.file; }

class PictureSizes : public YarrowPlayers, public ::testing::WithParamInterface<SizeCase> {};

// The picture takes the size its stream announces, whatever the wall's standard.
TEST_P(PictureSizes, DecodeAtTheStreamsSize) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadBytes(WinePath(std::string(YARROW_DATA_UNIX "/") + GetParam().file), &file));
    TinyServer server([&](SOCKET c) {
        server.WaitForRun();
        SendPaced(c, file.data(), file.size(), 16384, 5, server.quit);
        server.HoldOpen();
    });
    Socket s(server.Connect());
    int h = NetOpenPlayer(0, s.get(), 1, panel_, 0);
    ASSERT_EQ(h, 0);
    Cmd(h, kCmdRun);
    server.run = true;
    ASSERT_TRUE(WaitPictures(h, 10, 20000));
    ExpectBars();
    std::vector<uint8_t> b;
    ASSERT_NO_FATAL_FAILURE(Snapshot(h, &b));
    ASSERT_GE(b.size(), 54u);
    int32_t w, hh;
    std::memcpy(&w, &b[18], 4);
    std::memcpy(&hh, &b[22], 4);
    EXPECT_EQ(w, GetParam().width);
    EXPECT_EQ(hh, GetParam().height);
    EXPECT_EQ(b.size(), 54u + size_t(w) * 3 * size_t(hh));
    NetClosePlayer(h);
}

INSTANTIATE_TEST_SUITE_P(Yarrow, PictureSizes,
                         ::testing::Values(SizeCase{"d1.mp4", 704, 576}, SizeCase{"ntsc-cif.mp4", 352, 240},
                                           SizeCase{"ntsc-d1.mp4", 704, 480}, SizeCase{"2cif.mp4", 704, 288},
                                           SizeCase{"ntsc-2cif.mp4", 704, 240}),
                         [](const ::testing::TestParamInfo<SizeCase>& i) {
                             std::string n = i.param.file;
                             n = n.substr(0, n.find('.'));
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
