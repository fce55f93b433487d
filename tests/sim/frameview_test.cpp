// The frame view's stream: a reply announcing transport 2 sends it on the
// session's TCP connection, and a channel dropped by a fault stops while the
// others of the mask go on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "recorder/proto/login.h"
#include "recorder/proto/stream.h"
#include "sim/net/socket.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

// Frames until `pictures` pictures have come, or the source ended.
std::vector<ReadFrame> ReadUntilPictures(media::FrameReader& reader, int pictures) {
    std::vector<ReadFrame> frames;
    int seen = 0;
    while (seen < pictures) {
        auto more = ReadFrames(reader, 1);
        if (more.empty()) break;
        seen += media::IsVideoFrame(more[0].header.type) ? 1 : 0;
        frames.push_back(std::move(more[0]));
    }
    return frames;
}

// A frame-view login and the open of mask, with its reply.
struct FrameView {
    simnet::Fd tcp;
    uint8_t session = 0;
    proto::STREAMREPLY reply;
    bool ok = false;
};

void OpenFrameView(uint16_t port, UdpClient& udp, uint32_t mask, FrameView* v) {
    proto::LOGINREPLY login;
    v->tcp = LoginSession(port, proto::kLoginFrameView, "x", &login);
    ASSERT_TRUE(v->tcp.valid());
    v->session = login.session;
    ASSERT_TRUE(udp.Send(proto::MakeFrameViewOpen(v->session, mask)));
    std::vector<uint8_t> d;
    ASSERT_TRUE(udp.Receive(&d, kWaitMs));
    ASSERT_TRUE(proto::DecodeStreamReply(d.data(), d.size(), &v->reply));
    v->ok = true;
}

struct TcpCase {
    const char* name;
    std::vector<std::string> args;
};

TEST_F(SimTest, FrameViewToldTransportTwoStreamsOnItsTcpSession) {
    const TcpCase cases[] = {
        {"recorder set to multicast", {"--channels", "4", "--transport", "multicast"}},
        {"reply forced to 2", {"--channels", "4", "--fault", "open.transport=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim(c.args);
        const size_t from = control().Mark();
        UdpClient udp(port());
        FrameView v;
        OpenFrameView(port(), udp, 0x6, &v);
        ASSERT_TRUE(v.ok);
        const uint8_t s = v.session;
        const simnet::Fd& tcp = v.tcp;
        const proto::STREAMREPLY& reply = v.reply;
        std::vector<uint8_t> d;
        EXPECT_EQ(proto::kCmdStreamReply, reply.header.command);
        EXPECT_EQ(proto::kTransportMulticast, reply.transport);
        EXPECT_NE("", control().Wait("stream-start session=" + std::to_string(s) + " ch=mask:6 transport=tcp", kWaitMs, from));

        SocketSource source(tcp.get(), false, 2000);
        media::FrameReader reader(source);
        auto frames = ReadUntilPictures(reader, 20);
        std::set<int> channels;
        for (const auto& f : frames) channels.insert(f.header.channel);
        EXPECT_EQ((std::set<int>{1, 2}), channels);
        // Nothing comes by datagram.
        EXPECT_FALSE(udp.Receive(&d, 300));

        // The close goes on the TCP connection, 9 bytes.
        uint8_t close[proto::kStreamRequestSize];
        proto::EncodeStreamRequest(proto::MakeStreamClose(s, 0), close);
        ASSERT_EQ(simnet::Io::kOk, simnet::SendAll(tcp.get(), close, sizeof close, kWaitMs));
        EXPECT_NE("", control().Wait("stream-stop session=" + std::to_string(s) + " reason=close", kWaitMs, from));
        EXPECT_EQ(0u, Count("violation"));
        TearDown();
    }
}

struct DropCase {
    const char* name;
    std::vector<std::string> args;
    uint32_t mask;
    int dropped;
};

TEST_F(SimTest, DroppedChannelStopsWhileTheOthersGoOn) {
    const DropCase cases[] = {
        {"udp", {"--channels", "4", "--fault", "stream.drop-channel=1"}, 0x7, 1},
        {"tcp", {"--channels", "16", "--transport", "tcp", "--fault", "stream.drop-channel=9"}, 0x0E01, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSim(c.args);
        const size_t from = control().Mark();
        UdpClient udp(port());
        FrameView v;
        OpenFrameView(port(), udp, c.mask, &v);
        ASSERT_TRUE(v.ok);
        const uint8_t s = v.session;
        const simnet::Fd& tcp = v.tcp;
        const proto::STREAMREPLY& reply = v.reply;
        const bool over_udp = reply.transport == proto::kTransportUdp;
        SocketSource source(over_udp ? udp.fd() : tcp.get(), over_udp, 2000);
        media::FrameReader reader(source);
        auto frames = ReadUntilPictures(reader, 200);
        ASSERT_FALSE(frames.empty());

        // The dropped channel had pictures at the start, none after its last
        // frame, while every other channel of the mask goes on.
        size_t last = frames.size();
        int before = 0;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].header.channel == c.dropped) {
                last = i;
                before += media::IsVideoFrame(frames[i].header.type) ? 1 : 0;
            }
        ASSERT_LT(last, frames.size());
        EXPECT_GT(before, 0);
        EXPECT_LE(last, 100u);
        std::set<int> after;
        int pictures_after = 0;
        for (size_t i = last + 1; i < frames.size(); ++i) {
            after.insert(frames[i].header.channel);
            pictures_after += media::IsVideoFrame(frames[i].header.type) ? 1 : 0;
        }
        std::set<int> others;
        for (int ch = 0; ch < 16; ++ch)
            if ((c.mask >> ch & 1) && ch != c.dropped) others.insert(ch);
        EXPECT_EQ(others, after);
        EXPECT_GT(pictures_after, 100);
        EXPECT_NE("", control().Wait("stream-drop-channel session=" + std::to_string(s) + " ch=" +
                                     std::to_string(c.dropped), kWaitMs, from));
        // The back-links stay whole across the gap (datagrams may be lost
        // on a busy machine, a connection loses nothing).
        if (!over_udp) {
            for (size_t i = 1; i < frames.size(); ++i)
                EXPECT_EQ(frames[i - 1].header.length, frames[i].header.back_link) << i;
        }
        TearDown();
    }
}

}  // namespace
}  // namespace simtest
