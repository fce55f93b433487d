// Talk.dll as the client uses it: bound by ordinal, talking on sockets whose
// other ends play the recorder here, over real loopback connections. Under
// wine without a sound server the capture device delivers silence.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/talk/talk.h"
#include "tests/ostrel/peer.h"
#include "tests/ostrel/stream_fixture.h"
#include "tests/support/wait.h"

using namespace ostrelpeer;
using namespace ostreltest;

namespace {

class Winsock : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    }
    void TearDown() override { WSACleanup(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Winsock);

const uint8_t kHeader[16] = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x03, 0x00, 0xA4};

// The recorder's end of a talk session that has already sent some sound.
struct Peer {
    Socket recorder, client;
    explicit Peer(bool sends = true) {
        TcpPair(&recorder, &client);
        // Every frame leaves when it is sent, so what has come is all that was sent.
        BOOL on = TRUE;
        setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        if (sends) {
            std::vector<uint8_t> s;
            media::AdpcmState st;
            for (uint32_t i = 0; i < 10; ++i) AddFrame(&s, media::kFrameAudio, i, ToneBlock(440, 320 * i, &st));
            EXPECT_TRUE(SendBytes(recorder, s));
        }
        pesocket::SetTimeout(recorder.get(), 10000);
    }
    // The next talk frame, or empty when none came.
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> f(180);
        if (!pesocket::RecvAll(recorder.get(), f.data(), 180)) f.clear();
        return f;
    }
    u_long Waiting() const {
        u_long n = 0;
        ioctlsocket(recorder.get(), FIONREAD, &n);
        return n;
    }
};

// True when every frame of `part` came, in order, somewhere in `whole`.
bool Contains(const std::vector<std::vector<uint8_t>>& whole, const std::vector<std::vector<uint8_t>>& part) {
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

}  // namespace

TEST(TalkHost, StartupAndCleanupAreOneFunctionReturningOne) {
    EXPECT_EQ(1, TalkStartup());
    EXPECT_EQ(1, TalkCleanup());
    HMODULE talk = GetModuleHandleW(L"Talk.dll");
    ASSERT_NE(nullptr, talk);
    EXPECT_EQ(GetProcAddress(talk, MAKEINTRESOURCEA(1)), GetProcAddress(talk, MAKEINTRESOURCEA(2)));
}

TEST(TalkHost, TwoSessionsGetZeroAndOneAndTheSameFramesAndStoppingOneKeepsTheOtherFed) {
    NotifyWindow w;
    Peer a, b;
    ASSERT_EQ(0, StartTalk(a.client.get(), w.hwnd()));
    ASSERT_EQ(1, StartTalk(b.client.get(), w.hwnd()));
    std::vector<std::vector<uint8_t>> from_a, from_b;
    for (int i = 0; i < 10; ++i) {
        from_b.push_back(b.Frame());
        ASSERT_EQ(180u, from_b.back().size()) << i;
        EXPECT_TRUE(std::equal(kHeader, kHeader + 16, from_b.back().begin())) << i;
    }
    // Session 0 got the same frames, among those it had before session 1 began.
    for (int i = 0; i < 400 && !Contains(from_a, from_b); ++i) {
        from_a.push_back(a.Frame());
        ASSERT_EQ(180u, from_a.back().size()) << i;
        EXPECT_TRUE(std::equal(kHeader, kHeader + 16, from_a.back().begin())) << i;
    }
    EXPECT_TRUE(Contains(from_a, from_b));

    StopTalk(0);
    const u_long left = a.Waiting();
    // A bad index and the emptied entry change nothing.
    StopTalk(16);
    StopTalk(-1);
    StopTalk(0);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(180u, b.Frame().size()) << i;
    EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return a.Waiting() == left; }));
    EXPECT_EQ(left, a.Waiting());

    StopTalk(1);
    while (b.Waiting() >= 180) b.Frame();
    const u_long b_left = b.Waiting();
    EXPECT_TRUE(testsupport::HoldsFor(500, [&] { return b.Waiting() == b_left; }));
    // Everything stopped: the next session starts afresh at entry 0.
    Peer c;
    ASSERT_EQ(0, StartTalk(c.client.get(), w.hwnd()));
    EXPECT_EQ(180u, c.Frame().size());
    StopTalk(0);
    w.Pump();
    for (const Notice& n : w.notices) EXPECT_NE(WPARAM(TALK_NOTICE_SEND_FAILED), n.wparam);
}

TEST(TalkHost, ARecorderThatSendsNothingFailsTheStartAfterTwoWaits) {
    NotifyWindow w;
    Peer silent(false);
    const DWORD start = GetTickCount();
    EXPECT_EQ(-1, StartTalk(silent.client.get(), w.hwnd()));
    EXPECT_GE(GetTickCount() - start, 5800u);
    // No capture began: nothing was sent.
    EXPECT_EQ(0u, silent.Waiting());
    // The failed start left nothing behind.
    Peer next;
    EXPECT_EQ(0, StartTalk(next.client.get(), w.hwnd()));
    StopTalk(0);
}

TEST(TalkHost, AClosedRecorderGivesTheSendNoticeOnceOrTheNoSoundNotice) {
    NotifyWindow w;
    Peer p;
    ASSERT_EQ(0, StartTalk(p.client.get(), w.hwnd()));
    ASSERT_EQ(180u, p.Frame().size());
    p.recorder.reset();
    auto noticed = [&] {
        w.Pump();
        return !w.With(TALK_NOTICE_SEND_FAILED, 0).empty() || !w.With(3, 0).empty();
    };
    EXPECT_TRUE(testsupport::WaitUntil(noticed, 20000));
    // The failing socket is told once, however many frames fail after it.
    EXPECT_TRUE(testsupport::HoldsFor(1000, [&] { w.Pump(); return w.With(TALK_NOTICE_SEND_FAILED, 0).size() <= 1; }));
    for (const Notice& n : w.notices) EXPECT_TRUE(n.wparam == 2 || n.wparam == 3) << n.wparam;
    StopTalk(0);
}
