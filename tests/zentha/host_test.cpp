// Zentha.dll as the frame view uses it: bound by ordinal, handed the socket of
// a frame-view session with the simulator (TCP or UDP, as its stream reply
// says), showing the mosaic in the host's window. Tiles are read back by
// pixel: each names its channel by the mark under the test picture's bars.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "media/common/frame.h"
#include "media/zentha/zentha.h"
#include "recorder/proto/login.h"
#include "recorder/proto/stream.h"
#include "tests/support/capture.h"
#include "tests/support/pesocket.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"
#include "tools/streamgen/testpattern.h"

namespace {

using pesocket::Loopback;
using pesocket::Socket;
using testsupport::HoldsFor;
using testsupport::WaitUntil;

constexpr int kW = 352;
constexpr int kH = 288;
constexpr int kBlack = -2;
constexpr int kOther = -1;
constexpr int kWaitMs = 20000;

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

struct FrameEnd {
    WPARAM wparam;
    LPARAM lparam;
};

// The frame view's window: WM_FRAME_END collected, the mosaic drawn into it
// by the player's video window at the size of the mosaic.
class ViewWindow {
public:
    ViewWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZenthaTestView";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        RegisterClassW(&wc);
        hwnd_ = CreateWindowExW(0, L"ZenthaTestView", L"frame view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                2 * kW, 2 * kH, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, LONG_PTR(this));
    }
    HWND hwnd() const { return hwnd_; }
    void Size(int w, int h) {
        SetWindowPos(hwnd_, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        ends.clear();
    }
    std::vector<FrameEnd> ends;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_FRAME_END) {
            auto* self = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
            if (self) self->ends.push_back({wp, lp});
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
    HWND hwnd_;
};

// One window for the whole program: without a window manager, destroying a
// shown top-level window stalls.
ViewWindow& View() {
    static ViewWindow* view = new ViewWindow();
    return *view;
}

bool IsBlack(uint32_t c) { return ((c >> 16) & 0xff) < 24 && ((c >> 8) & 0xff) < 24 && (c & 0xff) < 24; }

// What tile k (reading order) of a mosaic of `columns` columns shows: the
// channel of its mark under upright bars, kBlack, or kOther.
int TileShows(const testsupport::Image& img, int columns, int k) {
    const int x0 = (k % columns) * kW, y0 = (k / columns) * kH;
    auto at = [&](int x, int y) { return img.At(x0 + x, y0 + y); };
    bool black = true;
    for (int x : {5, 100, 200, 300})
        for (int y : {5, 100, streamgen::MarkY(kH) + 8, 280}) black = black && IsBlack(at(x, y));
    if (black) return kBlack;
    const int bw = streamgen::BarWidth(kW);
    if (!testsupport::Near(at(bw + bw / 2, 20), testsupport::Rgb(255, 255, 0), 60)) return kOther;
    if (!testsupport::Near(at(3 * bw + bw / 2, 20), testsupport::Rgb(0, 255, 0), 60)) return kOther;
    const int y = streamgen::MarkY(kH) + streamgen::kMarkCell / 2;
    int channel = 0;
    for (int cell = 0; cell < streamgen::kMarkCells; ++cell) {
        const uint32_t c = at(streamgen::MarkCellX(cell) + streamgen::kMarkCell / 2, y);
        const int r = int(c >> 16 & 0xff), g = int(c >> 8 & 0xff), b = int(c & 0xff);
        const bool on = r > 180 && g > 180 && b > 180;
        const bool off = r < 110 && g < 110 && b < 110;
        if (on == off || (cell == 0 && !on)) return kOther;
        if (cell > 0) channel = channel * 2 + (on ? 1 : 0);
    }
    return channel;
}

std::vector<int> Tiles(HWND w, int columns) {
    const testsupport::Image img = testsupport::CaptureWindowDC(w, columns * kW, columns * kH);
    std::vector<int> shown;
    if (img.Empty() || img.width < columns * kW || img.height < columns * kH) return shown;
    for (int k = 0; k < columns * columns; ++k) shown.push_back(TileShows(img, columns, k));
    return shown;
}

std::string Describe(const std::vector<int>& tiles) {
    std::string s;
    for (int t : tiles) s += (t == kBlack ? std::string("black") : t == kOther ? std::string("?") : std::to_string(t)) + " ";
    return s;
}

// A frame-view session as the client opens one: a type-4 login on TCP, the
// open from a datagram socket, its reply.
struct Session {
    Socket tcp;
    Socket udp;
    uint8_t session = 0;
    proto::STREAMREPLY reply;
    int transport = 0;  // as the view hands it to the player: 1 UDP, else TCP
    SOCKET stream() const { return transport == ZENTHA_TRANSPORT_UDP ? udp.get() : tcp.get(); }
};

class ZenthaHost : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
        if (!testsupport::Recsim::Present()) GTEST_SKIP() << "no native simulator at " << testsupport::Recsim::Program();
        ASSERT_EQ(1, FrameStartup());
        view_ = &View();
    }
    void TearDown() override {
        FrameSetOpenWait(0);
        FrameCleanup();
        sim_.Quit();
        WSACleanup();
    }

    // The test holds its sessions without the keep-alives a client sends, so
    // the simulator keeps a datagram stream for as long as a loaded machine
    // may take to watch it.
    void StartSim(std::vector<std::string> args) {
        args.insert(args.end(), {"--keepalive-timeout", "600000"});
        std::string error;
        ASSERT_TRUE(sim_.StartArgs(args, &error)) << error;
    }

    // Connects and sends the type-4 login; the reply is left unread.
    bool SendLogin(Session* s) {
        s->tcp.reset(socket(AF_INET, SOCK_STREAM, 0));
        pesocket::SetTimeout(s->tcp.get(), 5000);
        sockaddr_in a = Loopback(uint16_t(sim_.port()));
        if (connect(s->tcp.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        uint8_t req[proto::kLoginRequestSize];
        proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginFrameView, "123456"), req);
        return send(s->tcp.get(), reinterpret_cast<const char*>(req), sizeof req, 0) == int(sizeof req);
    }

    bool Login(Session* s) {
        if (!SendLogin(s)) return false;
        uint8_t in[proto::kLoginReplySize];
        proto::LOGINREPLY login;
        if (!pesocket::RecvAll(s->tcp.get(), in, sizeof in) || !proto::DecodeLoginReply(in, sizeof in, &login) ||
            !proto::LoginAccepted(login))
            return false;
        s->session = login.session;
        return true;
    }

    // The open of mask and its reply; the transport the view takes from it.
    bool OpenStream(Session* s, uint32_t mask) {
        s->udp.reset(socket(AF_INET, SOCK_DGRAM, 0));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (bind(s->udp.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
        pesocket::SetTimeout(s->udp.get(), 5000);
        uint8_t out[proto::kStreamRequestSize];
        proto::EncodeStreamRequest(proto::MakeFrameViewOpen(s->session, mask), out);
        sockaddr_in sim = Loopback(uint16_t(sim_.port()));
        sendto(s->udp.get(), reinterpret_cast<const char*>(out), sizeof out, 0, reinterpret_cast<sockaddr*>(&sim),
               sizeof sim);
        uint8_t in[proto::kStreamReplySize] = {};
        if (recv(s->udp.get(), reinterpret_cast<char*>(in), sizeof in, 0) != int(sizeof in)) return false;
        if (!proto::DecodeStreamReply(in, sizeof in, &s->reply) || s->reply.header.command != proto::kCmdStreamReply)
            return false;
        s->transport = s->reply.transport == 1 ? ZENTHA_TRANSPORT_UDP : ZENTHA_TRANSPORT_TCP;
        return true;
    }

    // Session, stream, player opened, sized and running; the player index.
    int Play(Session* s, uint32_t mask, int columns) {
        if (!Login(s) || !OpenStream(s, mask)) return -2;
        view_->Size(columns * kW, columns * kH);
        const int index = OpenZentha(s->stream(), s->reply.standard, s->reply.resolution, int(mask), view_->hwnd(),
                                     view_->hwnd(), s->transport);
        if (index != 0) return index;
        RECT r = {0, 0, columns * kW, columns * kH};
        EXPECT_EQ(1, FrameResizeWindow(0, &r));
        EXPECT_EQ(0, FrameSendCommand(0, ZENTHA_CMD_RUN, 0));
        return index;
    }

    // Waits until the tiles show `want`, then watches them for four seconds
    // or more of pictures (nearly all of them inter-coded: a key picture comes once a
    // second per channel). A tile never shows another channel's picture. It
    // may go black for a spell: a channel more than four pictures behind the
    // others is blacked, and one datagram lost on a starved machine leaves
    // its channel undecodable until its next key picture (under a second).
    // Pictures that are decoded only at key pictures would leave the tile
    // black most of the time, so each tile must show its channel in at least
    // 60% of the looks.
    void ExpectTiles(int columns, const std::vector<int>& want) {
        std::vector<int> last;
        const bool came = WaitUntil(
            [&] {
                PumpMessages();
                last = Tiles(view_->hwnd(), columns);
                return last == want;
            },
            kWaitMs);
        ASSERT_TRUE(came) << "tiles show " << Describe(last) << "instead of " << Describe(want);
        std::vector<int> shown(want.size(), 0);
        int looks = 0;
        std::string wrong;
        // At least 20 looks over at least four seconds: a loaded machine
        // takes longer for each look, so the watch lasts longer there.
        const DWORD start = GetTickCount();
        while ((looks < 20 || GetTickCount() - start < 4000) && GetTickCount() - start < 60000 && wrong.empty()) {
            PumpMessages();
            last = Tiles(view_->hwnd(), columns);
            if (last.size() != want.size()) {
                wrong = "a look at the window failed";
                break;
            }
            ++looks;
            for (size_t k = 0; k < want.size(); ++k) {
                if (last[k] == want[k])
                    ++shown[k];
                else if (want[k] == kBlack || last[k] != kBlack)
                    wrong = "tiles went on to show " + Describe(last);
            }
            Sleep(20);
        }
        ASSERT_EQ("", wrong);
        ASSERT_GE(looks, 20) << "too few looks at the window in a minute";
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_GE(shown[k] * 10, looks * 6)
                << "tile " << k << " showed its picture in " << shown[k] << " of " << looks << " looks";
    }

    size_t FrameEnds() {
        PumpMessages();
        return view_->ends.size();
    }

    testsupport::Recsim sim_;
    ViewWindow* view_ = nullptr;
};

struct MosaicCase {
    const char* name;
    std::vector<std::string> args;
    uint32_t mask;
    int columns;
    std::vector<int> tiles;
};

TEST_F(ZenthaHost, EachTileShowsItsOwnChannelOverUdpAndTcp) {
    const MosaicCase cases[] = {
        {"udp, four channels 2 x 2", {"--channels", "4", "--transport", "udp"}, 0xF, 2, {0, 1, 2, 3}},
        {"tcp, four channels 2 x 2", {"--channels", "4", "--transport", "tcp"}, 0xF, 2, {0, 1, 2, 3}},
        {"mask 1: top left, the others black", {"--channels", "4", "--transport", "udp"}, 0x1, 2,
         {0, kBlack, kBlack, kBlack}},
        {"mask 0x001F: 3 x 3 in reading order", {"--channels", "8", "--transport", "tcp"}, 0x1F, 3,
         {0, 1, 2, 3, 4, kBlack, kBlack, kBlack, kBlack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim(c.args);
        Session s;
        ASSERT_EQ(0, Play(&s, c.mask, c.columns));
        EXPECT_EQ(c.args.back() == "udp" ? ZENTHA_TRANSPORT_UDP : ZENTHA_TRANSPORT_TCP, s.transport);
        ExpectTiles(c.columns, c.tiles);
        EXPECT_TRUE(view_->ends.empty()) << "no end of data while the stream flows";
        CloseZentha(0);
        EXPECT_EQ(0, sim_.Count("violation"));
        sim_.Quit();
    }
}

TEST_F(ZenthaHost, DroppedChannelIsBlackedWhileTheOthersGoOn) {
    const MosaicCase cases[] = {
        {"udp", {"--channels", "4", "--transport", "udp", "--fault", "stream.drop-channel=2"}, 0xF, 2,
         {0, 1, kBlack, 3}},
        {"tcp", {"--channels", "4", "--transport", "tcp", "--fault", "stream.drop-channel=0"}, 0xF, 2,
         {kBlack, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim(c.args);
        Session s;
        ASSERT_EQ(0, Play(&s, c.mask, c.columns));
        EXPECT_NE("", sim_.Wait("stream-drop-channel"));
        ExpectTiles(c.columns, c.tiles);
        CloseZentha(0);
        sim_.Quit();
    }
}

TEST_F(ZenthaHost, ClosedTcpStreamGivesFrameEndAtOnceAndAtMostEveryHundredMs) {
    StartSim({"--channels", "4", "--transport", "tcp", "--fault", "stream.close-after=3000"});
    Session s;
    ASSERT_EQ(0, Play(&s, 0xF, 2));
    ExpectTiles(2, {0, 1, 2, 3});
    ASSERT_NE("", sim_.Wait("stream-stop reason=fault-close"));
    // Far sooner than the minute a reader waits for a stream that is slow.
    ASSERT_TRUE(WaitUntil([&] { return FrameEnds() > 0; }, 5000)) << "no WM_FRAME_END after the stream closed";
    // It comes again while the graph runs.
    ASSERT_TRUE(WaitUntil([&] { return FrameEnds() >= 3; }, 5000));
    for (const FrameEnd& e : view_->ends) {
        EXPECT_EQ(1u, e.wparam);
        EXPECT_EQ(0, e.lparam);
    }
    // Over a second of pumping at most one a 100 ms (and one more at each edge).
    const size_t before = FrameEnds();
    HoldsFor(1000, [&] { return FrameEnds() < before + 1000; });
    EXPECT_LE(FrameEnds() - before, 12u);
    // The last mosaic stays.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Tiles(view_->hwnd(), 2));

    // Stopped, it says nothing more.
    EXPECT_EQ(0, FrameSendCommand(0, ZENTHA_CMD_STOP, 0));
    PumpMessages();
    const size_t stopped = FrameEnds();
    EXPECT_TRUE(HoldsFor(500, [&] { return FrameEnds() == stopped; }));
    CloseZentha(0);
}

TEST_F(ZenthaHost, OpenFailsAtOnceForTransportTwoAndForAClosedPeer) {
    StartSim({"--channels", "4", "--transport", "tcp", "--fault", "login.close-mid-reply"});
    // A peer that closed: three bytes of a login reply, then the end.
    Session closed;
    ASSERT_TRUE(SendLogin(&closed));
    // Fails without sitting out the player's own wait for a stream (the one
    // bound of these opens: only an open that waited it, or a machine stalled
    // that long, reaches it).
    DWORD start = GetTickCount();
    EXPECT_EQ(-1, OpenZentha(closed.tcp.get(), 0, 0, 0xF, view_->hwnd(), view_->hwnd(), ZENTHA_TRANSPORT_TCP));
    EXPECT_LT(GetTickCount() - start, DWORD(ZENTHA_OPEN_WAIT_MS)) << "waited as for a silent peer";
    EXPECT_EQ(-1, FrameSendCommand(0, ZENTHA_CMD_RUN, 0)) << "the slot stays empty";
    sim_.Quit();

    // Transport 2: the socket is not read; the stream is still there for the host.
    StartSim({"--channels", "4", "--transport", "tcp"});
    Session s;
    ASSERT_TRUE(Login(&s));
    ASSERT_TRUE(OpenStream(&s, 0xF));
    ASSERT_NE("", sim_.Wait("stream-start"));
    start = GetTickCount();
    EXPECT_EQ(-1, OpenZentha(s.tcp.get(), 0, 0, 0xF, view_->hwnd(), view_->hwnd(), 2));
    EXPECT_LT(GetTickCount() - start, DWORD(ZENTHA_OPEN_WAIT_MS)) << "waited as for a silent peer";
    uint8_t header[media::kFrameHeaderSize];
    ASSERT_TRUE(pesocket::RecvAll(s.tcp.get(), header, sizeof header));
    media::FRAME_HEADER h;
    EXPECT_TRUE(media::DecodeFrameHeader(header, sizeof header, &h)) << "the stream's first frame, unread by the player";
    EXPECT_EQ(-1, FrameSendCommand(0, ZENTHA_CMD_RUN, 0));
}

TEST_F(ZenthaHost, SilentPeerFailsTheOpenAfterTheWaitTheHostAsksFor) {
    StartSim({"--channels", "4", "--transport", "tcp"});
    Session s;
    ASSERT_TRUE(Login(&s));  // no stream asked for: nothing comes
    FrameSetOpenWait(1500);
    const DWORD start = GetTickCount();
    const int index = OpenZentha(s.tcp.get(), 0, 0, 0xF, view_->hwnd(), view_->hwnd(), ZENTHA_TRANSPORT_TCP);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(-1, index);
    EXPECT_GE(took, 1400u);
    EXPECT_LT(took, DWORD(ZENTHA_OPEN_WAIT_MS)) << "waited the player's own minute, not the host's wait";
    // The socket is still the host's, open: the stream asked for now comes on it.
    ASSERT_TRUE(OpenStream(&s, 0x1));
    uint8_t header[media::kFrameHeaderSize];
    ASSERT_TRUE(pesocket::RecvAll(s.tcp.get(), header, sizeof header));
    media::FRAME_HEADER h;
    EXPECT_TRUE(media::DecodeFrameHeader(header, sizeof header, &h));
}

// The recorder-wait seam in the host's environment is the host's to read:
// a host that hands the player no wait leaves it its own minute. Well past
// the seam's time the open still waits; the recorder going away then ends
// it at once.
TEST_F(ZenthaHost, WithoutAWaitFromTheHostTheOpenWaitsItsOwnWhateverTheEnvironmentHolds) {
    constexpr int kSeamMs = 1500;
    StartSim({"--channels", "4", "--transport", "tcp"});
    Session s;
    ASSERT_TRUE(Login(&s));  // no stream asked for: nothing comes
    ASSERT_TRUE(SetEnvironmentVariableA("KX_RECORDER_WAIT_MS", std::to_string(kSeamMs).c_str()));
    std::atomic<bool> returned{false};
    bool waitedPastTheSeam = false;
    std::thread recorder([&] {
        waitedPastTheSeam = HoldsFor(3 * kSeamMs, [&] { return !returned.load(); });
        sim_.Quit();
    });
    int index = 0;
    const bool ended = testsupport::EndsWithinHangBound(
        [&] { index = OpenZentha(s.tcp.get(), 0, 0, 0xF, view_->hwnd(), view_->hwnd(), ZENTHA_TRANSPORT_TCP); });
    returned = true;
    recorder.join();
    SetEnvironmentVariableA("KX_RECORDER_WAIT_MS", nullptr);
    EXPECT_TRUE(waitedPastTheSeam) << "the player took the seam from the host's environment";
    EXPECT_TRUE(ended) << "the recorder's going did not end the open";
    EXPECT_EQ(-1, index);
}

TEST_F(ZenthaHost, OneSlotAndItsCommands) {
    RECT r = {0, 0, 2 * kW, 2 * kH};
    EXPECT_EQ(-1, FrameSendCommand(0, ZENTHA_CMD_RUN, 0));
    EXPECT_EQ(0, FrameResizeWindow(0, &r));
    CloseZentha(0);

    StartSim({"--channels", "4", "--transport", "udp"});
    Session s;
    ASSERT_EQ(0, Play(&s, 0xF, 2));
    ExpectTiles(2, {0, 1, 2, 3});
    Session second;
    ASSERT_TRUE(Login(&second));
    EXPECT_EQ(-1, OpenZentha(second.tcp.get(), 0, 0, 0x1, view_->hwnd(), view_->hwnd(), ZENTHA_TRANSPORT_TCP))
        << "the one slot is taken";
    EXPECT_EQ(-1, FrameSendCommand(1, ZENTHA_CMD_RUN, 0));
    EXPECT_EQ(-1, FrameSendCommand(-1, ZENTHA_CMD_RUN, 0));
    EXPECT_EQ(0, FrameResizeWindow(1, &r));
    EXPECT_EQ(0, FrameResizeWindow(0, nullptr));
    CloseZentha(1);
    EXPECT_EQ(0, FrameSendCommand(0, 77, 0)) << "other codes do nothing";
    EXPECT_EQ(0, FrameSendCommand(0, 0x10000, 0)) << "only the low 16 bits count: run";
    ExpectTiles(2, {0, 1, 2, 3});
    EXPECT_EQ(1, FrameResizeWindow(0, &r));

    EXPECT_EQ(0, FrameSendCommand(0, 0x10001, 0)) << "stop";
    EXPECT_TRUE(HoldsFor(500, [&] { return FrameEnds() == 0; })) << "a stopped player tells no end of data";
    CloseZentha(0);
    EXPECT_EQ(-1, FrameSendCommand(0, ZENTHA_CMD_RUN, 0));

    // The socket stays the host's: the close of the stream goes out on it.
    uint8_t close[proto::kStreamRequestSize];
    proto::EncodeStreamRequest(proto::MakeStreamClose(s.session, 0), close);
    sockaddr_in sim = Loopback(uint16_t(sim_.port()));
    EXPECT_EQ(int(sizeof close), sendto(s.udp.get(), reinterpret_cast<const char*>(close), sizeof close, 0,
                                        reinterpret_cast<sockaddr*>(&sim), sizeof sim));
    EXPECT_NE("", sim_.Wait("stream-stop session=" + std::to_string(s.session) + " reason=close"))
        << "the stream's end: " << sim_.Wait("stream-stop", 100);
}

// Run on a 16-bit display by its own test (see CMakeLists.txt).
TEST(Depth, StartupRefusesOtherThan32Bits) {
    char want[8] = {};
    if (!GetEnvironmentVariableA("KX_EXPECT_DEPTH", want, sizeof(want))) GTEST_SKIP() << "needs a 16-bit display";
    std::string text, caption;
    std::thread closer([&] {
        HWND box = nullptr;
        if (!WaitUntil([&] { return (box = FindWindowW(L"#32770", nullptr)) != nullptr; }, kWaitMs)) return;
        char buf[256] = {};
        GetWindowTextA(box, buf, sizeof(buf));
        caption = buf;
        buf[0] = 0;
        HWND label = GetDlgItem(box, 0xffff);
        if (label) SendMessageA(label, WM_GETTEXT, sizeof(buf), LPARAM(buf));
        text = buf;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    const int result = FrameStartup();
    closer.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ("Application can't support 16 bit mode !", text);
    EXPECT_EQ("Error", caption);
    FrameCleanup();
}

}  // namespace
