// The receiver thread over loopback sockets: a TCP stream and UDP datagrams
// arrive byte for byte, a closed or failing peer stops the ring, a silent one
// stops it after its polls, and a stop is seen while the peer says nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "media/zentha/framestream.h"
#include "media/zentha/receiver.h"
#include "media/zentha/receivering.h"
#include "tests/support/loopbackpair.h"

using namespace zentha;
using loopback::Fd;
using loopback::TcpPair;
using loopback::UdpPair;

namespace {

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + (i >> 9));
    return v;
}

// Exactly n bytes from the ring, in reads of at most 2048.
std::vector<uint8_t> ReadExactly(ReceiveRing& ring, size_t n) {
    std::vector<uint8_t> got;
    uint8_t buf[2048];
    while (got.size() < n) {
        const size_t r = ring.Read(buf, std::min(sizeof buf, n - got.size()));
        if (r == 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

TEST(Receiver, TcpStreamArrivesWholeAndAClosedPeerStopsTheRing) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    ReceiveRing ring(10, 1000);
    Receiver receiver(ring, player.get(), false);
    receiver.Start();
    // More than the ring holds, so the receiver has to wait for the reader;
    // a tail under the reader's threshold keeps the last bytes readable.
    const auto data = Pattern(300000);
    std::thread sender([&] {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = send(recorder.get(), data.data() + sent, data.size() - sent, 0);
            if (n <= 0) return;
            sent += size_t(n);
        }
        const std::vector<uint8_t> tail(ReceiveRing::kThreshold, 0x5A);
        send(recorder.get(), tail.data(), tail.size(), 0);
    });
    EXPECT_EQ(ReceiveRing::kFlowing, ring.WaitForStatus(30000));
    const auto got = ReadExactly(ring, data.size());
    sender.join();
    EXPECT_EQ(data, got);
    EXPECT_NE(ReceiveRing::kStopped, ring.status());
    recorder.reset();
    EXPECT_TRUE(ring.WaitStopped(30000));
    uint8_t buf[16];
    EXPECT_EQ(0u, ring.Read(buf, sizeof buf));
    receiver.Stop();
}

TEST(Receiver, UdpDatagramsKeepTheirBytesAndOrder) {
    Fd recorder, player;
    UdpPair(&recorder, &player);
    ReceiveRing ring(10, 1000);
    Receiver receiver(ring, player.get(), true, 10, 100000);
    receiver.Start();
    const auto data = Pattern(8 * 1400);
    for (size_t at = 0; at < data.size(); at += 1400) ASSERT_EQ(1400, send(recorder.get(), data.data() + at, 1400, 0));
    const std::vector<uint8_t> tail(ReceiveRing::kThreshold, 0x5A);
    ASSERT_EQ(ssize_t(tail.size()), send(recorder.get(), tail.data(), tail.size(), 0));
    EXPECT_EQ(data, ReadExactly(ring, data.size()));
    // An empty datagram ends nothing: what follows still arrives.
    ASSERT_EQ(0, send(recorder.get(), data.data(), 0, 0));
    ASSERT_EQ(1400, send(recorder.get(), data.data(), 1400, 0));
    // The reader waits for a threshold's worth: another tail keeps the last bytes readable.
    ASSERT_EQ(ssize_t(tail.size()), send(recorder.get(), tail.data(), tail.size(), 0));
    std::vector<uint8_t> want(tail);
    want.insert(want.end(), data.begin(), data.begin() + 1400);
    EXPECT_EQ(want, ReadExactly(ring, want.size()));
    EXPECT_NE(ReceiveRing::kStopped, ring.status());
}

TEST(Receiver, SilentPeerStopsTheRingAfterItsPolls) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    ReceiveRing ring(10, 1000);
    Receiver receiver(ring, player.get(), false, 10, 20);
    receiver.Start();
    EXPECT_TRUE(ring.WaitStopped(30000));
    // The socket is the caller's: still open and usable.
    ASSERT_EQ(3, send(player.get(), "abc", 3, 0));
    char back[3];
    ASSERT_EQ(3, recv(recorder.get(), back, 3, 0));
}

TEST(Receiver, StopEndsTheThreadWhileThePeerIsSilent) {
    Fd recorder, player;
    UdpPair(&recorder, &player);
    ReceiveRing ring;  // the player's own waits: a minute of silence
    {
        Receiver receiver(ring, player.get(), true);
        receiver.Start();
        EXPECT_EQ(ReceiveRing::kWaiting, ring.status());
        receiver.Stop();
        EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    }
    uint8_t buf[16];
    EXPECT_EQ(0u, ring.Read(buf, sizeof buf));
}

TEST(Receiver, FailingSocketStopsTheRing) {
    ReceiveRing ring(10, 1000);
    Fd closed(socket(AF_INET, SOCK_STREAM, 0));
    const int fd = closed.get();
    closed.reset();  // select on a closed descriptor fails
    Receiver receiver(ring, fd, false, 10, 100000);
    receiver.Start();
    EXPECT_TRUE(ring.WaitStopped(30000));
}

// ---- the open's wait ----

enum class Peer { kSends, kCloses, kSilent };

struct OpenCase {
    const char* name;
    bool udp;
    int transport;
    Peer peer;
    int result;
};

TEST(FrameStreamOpen, BegunStreamOpensAndEveryFailureRefuses) {
    const OpenCase cases[] = {
        {"tcp stream", false, 0, Peer::kSends, 0},
        {"udp datagrams", true, 1, Peer::kSends, 0},
        {"closed tcp peer", false, 0, Peer::kCloses, -1},
        {"transport 2 refused though data came", false, 2, Peer::kSends, -1},
        {"transport 3", true, 3, Peer::kSends, -1},
        {"silent tcp peer, after the wait", false, 0, Peer::kSilent, -1},
        {"silent udp peer, after the wait", true, 1, Peer::kSilent, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fd recorder, player;
        if (c.udp) {
            UdpPair(&recorder, &player);
        } else {
            TcpPair(&recorder, &player);
        }
        const auto data = Pattern(3000);
        if (c.peer == Peer::kSends) {
            ASSERT_EQ(ssize_t(data.size()), send(recorder.get(), data.data(), data.size(), 0));
        }
        if (c.peer == Peer::kCloses) recorder.reset();
        FrameStream stream;
        // Long enough for any stream that has begun; the silent cases sit it out.
        const uint32_t wait_ms = c.peer == Peer::kSilent ? 300 : 60000;
        EXPECT_EQ(c.result, stream.Open(player.get(), c.transport, wait_ms));
        if (c.result == 0) {
            EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 2048), ReadExactly(stream.ring(), 2048));
        } else {
            EXPECT_EQ(ReceiveRing::kStopped, stream.ring().status());
        }
        stream.Stop();
        uint8_t buf[16];
        EXPECT_EQ(0u, stream.ring().Read(buf, sizeof buf));
    }
}

}  // namespace
