/*
 * Tests how the simulator streams frames over UDP, TCP and multicast by acting as its client. A
 * test typically starts the simulator, logs in over TCP, opens a stream with a datagram that
 * carries the session number, and reads frames from the socket that suits the transport in the
 * reply. What the simulator made of the requests is then checked in its log, through the control
 * connection or directly in the fixture. Waiting for a log line has to come before counting lines,
 * because a datagram may be handled only after Send has returned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <unistd.h>

#include "media/common/frame.h"
#include "recorder/proto/ptz.h"
#include "tests/sim/simfixture.h"
#include "tests/support/recsim.h"

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps the login connection together with its reply, so the connection stays open while a test
// uses the session number. The reply is meaningful only when tcp is valid.
struct Live {
    simnet::Fd tcp;
    proto::LOGINREPLY login;
};

Live LiveLogin(uint16_t port, uint16_t type = proto::kLoginLive) {
    Live l;
    l.tcp = LoginSession(port, type, "x", &l.login);
    return l;
}

int VideoCount(const std::vector<ReadFrame>& frames) {
    int n = 0;
    for (const auto& f : frames) n += media::IsVideoFrame(f.header.type) ? 1 : 0;
    return n;
}

// Reads until `video` pictures arrived or the stream stops.
std::vector<ReadFrame> ReadPictures(media::FrameReader& reader, int video) {
    // Frames are read one at a time because audio blocks lie between the pictures and are returned
    // as well. From one StandInSource at 25 a second with audio, 10 pictures make 19 frames: the 9
    // blocks between them come along. Fewer pictures than asked for means that the stream stopped.
    std::vector<ReadFrame> frames;
    while (VideoCount(frames) < video) {
        auto more = ReadFrames(reader, 1);
        if (more.empty()) break;
        frames.push_back(std::move(more[0]));
    }
    return frames;
}

// The ASSERT below ends only this helper, not the test that called it.
void ExpectWellFormed(const std::vector<ReadFrame>& frames, std::set<int> channels) {
    ASSERT_FALSE(frames.empty());
    int audio = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& h = frames[i].header;
        EXPECT_TRUE(channels.count(h.channel)) << "frame " << i << " channel " << int(h.channel);
        if (i > 0) {
            // The link must give the length of the frame received just before, whatever its type
            // or channel, so a lost or reordered frame shows up here. The first frame has no known
            // predecessor and is left out. StandInSource sets no link itself, so the value checked
            // is filled in further down the line.
            EXPECT_EQ(h.back_link, frames[i - 1].header.length) << "frame " << i;
        }
        if (h.type == media::kFrameAudio) {
            ++audio;
            EXPECT_EQ(h.length, 164);
        }
    }
    // Callers must read enough pictures for at least one audio block to fall among them.
    EXPECT_GT(audio, 0);
}

TEST_F(SimTest, UdpStreamIsPacedByTheVideoStandard) {
    struct Case {
        const char* standard;
        uint8_t code;
        int rate;
    } cases[] = {{"pal", 0, 25}, {"ntsc", 1, 30}};
    for (const Case& c : cases) {
        const size_t from = log().size();  // the log goes on from the case before
        StartSim({"--standard", c.standard, "--log-frames"});
        Live l = LiveLogin(port());
        ASSERT_TRUE(l.tcp.valid());
        UdpClient udp(port());
        proto::STREAMREPLY reply;
        ASSERT_TRUE(udp.Open(l.login.session, 2, &reply));
        EXPECT_EQ(reply.header.command, proto::kCmdStreamReply);
        EXPECT_EQ(reply.transport, proto::kTransportUdp);
        EXPECT_EQ(reply.standard, c.code);
        EXPECT_EQ(reply.audio, 1);
        // The frames come to the same socket as the reply, and two seconds of silence end the
        // reader.
        SocketSource source(udp.fd(), true, 2000);
        media::FrameReader reader(source);
        // One picture more than the rate encloses exactly one second of gaps: 26 pictures for PAL,
        // 31 for NTSC. PacingFault asks for the same number below.
        auto frames = ReadPictures(reader, c.rate + 1);
        ASSERT_EQ(VideoCount(frames), c.rate + 1) << c.standard;
        // Paced by the recorder's own schedule and clock: a loaded machine
        // makes the reader late (a burst of queued datagrams), never the
        // pictures early.
        EXPECT_EQ(PacingFault(SentFrames(log().Lines(from), "session=" + std::to_string(l.login.session)), c.rate, c.rate),
                  "")
            << c.standard;
        // A decoder can start only at a key picture, so this must be the very first frame, ahead
        // of the audio block that is due at the same time.
        EXPECT_EQ(frames[0].header.type, media::kFrameKey);
        ExpectWellFormed(frames, {2});
        // The destination in the log must be the address that the open request came from, since
        // the client names no other.
        EXPECT_NE(control().Wait("stream-start session=" + std::to_string(l.login.session) +
                                 " ch=2 transport=udp dest=" + udp.local().Text()),
                  "");
        // Called by hand to close the control connection and stop this server before the next case
        // starts its own. The test framework calls it once more at the end, when both pointers are
        // already empty.
        TearDown();
        server_.reset();
    }
}

TEST_F(SimTest, KeepAliveIsLoggedAndCloseStopsTheStream) {
    StartSim();
    Live l = LiveLogin(port());
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(l.login.session, 1, &reply));
    const std::string s = std::to_string(l.login.session);
    ASSERT_TRUE(udp.Send(proto::MakeKeepAlive(l.login.session, 1)));
    EXPECT_NE(control().Wait("keep-alive session=" + s + " ch=1 transport=udp"), "");
    // The same datagram is also logged as raw bytes. Its 9 bytes are four for the command
    // (0000106a), one for the session and four for the channel; the star leaves the part behind
    // the command open.
    EXPECT_NE(control().Wait("rx proto=udp session=" + s + " ch=1 name=keep-alive len=9 hex=0000106a*"), "");
    // The TCP session may go once the stream runs over UDP.
    l.tcp.reset();
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(l.login.session, 1)));
    EXPECT_NE(control().Wait("stream-stop session=" + s + " reason=close"), "");
    std::vector<uint8_t> d;
    // Frames sent before the close may still be queued in the socket, so they are read away until
    // 300 ms pass without one.
    while (udp.Receive(&d, 300)) {
    }
    EXPECT_FALSE(udp.Receive(&d, 500)) << "frames after the close";
    EXPECT_NE(control().Wait("session-end session=" + s), "");
    // Counted last, when the end of the session is already in the log and each request before it
    // has been dealt with.
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(SimTest, TcpStreamFlowsOnTheSessionSocketUntilItCloses) {
    StartSim({"--transport", "tcp"});
    Live l = LiveLogin(port());
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(l.login.session, 3, &reply));
    EXPECT_EQ(reply.transport, proto::kTransportTcp);
    // With this transport the frames come over the login connection, read as a plain byte stream;
    // the datagram socket carries only the requests and the reply.
    SocketSource source(l.tcp.get(), false, 2000);
    media::FrameReader reader(source);
    auto frames = ReadPictures(reader, 10);
    EXPECT_EQ(VideoCount(frames), 10);
    ExpectWellFormed(frames, {3});
    l.tcp.reset();
    const std::string id = std::to_string(l.login.session);
    EXPECT_NE(control().Wait("stream-stop session=" + id + " reason=client-closed"), "");
    // The client's stream close goes by datagram just before it closes the
    // connection; read after the disconnect, before or after the session
    // ended, it is that stream's close and no fault of the client's.
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(l.login.session, 3)));
    EXPECT_NE(control().Wait("after-stream-end session=" + id + " name=stream-close"), "");
    EXPECT_NE(control().Wait("session-end session=" + id), "");
    // The line waited for next has the same text as the one just found, so the search must begin
    // behind it. This second close arrives after the session has ended, the first one possibly
    // before.
    const size_t mark = control().Mark();
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(l.login.session, 3)));
    EXPECT_NE(control().Wait("after-stream-end session=" + id + " name=stream-close", kWaitMs, mark), "");
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(SimTest, MulticastStreamReachesAGroupMemberOnThisMachine) {
    // The port depends on the process id so that test processes running side by side rarely meet.
    // Pid 4321 gives 30000 + 321 * 16 = 35136, and the highest value is 61984, which still fits a
    // port number. Steps of 16 leave room for ports above the base, such as the one for channel 1
    // checked below.
    const uint16_t group_port = uint16_t(30000 + (getpid() % 2000) * 16);
    StartSim({"--transport", "multicast", "--group", "224.5.6.7", "--group-port", std::to_string(group_port)});
    Live l = LiveLogin(port());
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(l.login.session, 1, &reply));
    ASSERT_EQ(reply.transport, proto::kTransportMulticast);
    EXPECT_EQ(proto::GroupText(reply.group), "224.5.6.7");
    EXPECT_EQ(reply.port, group_port + 1);

    std::string error;
    simnet::Fd member = simnet::UdpBind(simnet::Endpoint{simnet::kAnyAddress, reply.port}, &error, true);
    ASSERT_TRUE(member.valid()) << error;
    ASSERT_TRUE(simnet::JoinGroup(member.get(), reply.group, 0))
        << "joining 224.5.6.7 on the route's interface failed";
    uint8_t probe[65536];
    // Some machines do not hand multicast back to themselves, which says nothing about the
    // simulator, so the test is skipped there. The probe uses up one datagram, so the checks below
    // must not count on seeing the stream's first frame.
    if (simnet::RecvFrom(member.get(), probe, sizeof probe, nullptr, 3000) < 0)
        GTEST_SKIP() << "this machine does not deliver its own multicast (no datagram within 3 s)";
    SocketSource source(member.get(), true, 2000);
    media::FrameReader reader(source);
    auto frames = ReadPictures(reader, 5);
    EXPECT_EQ(VideoCount(frames), 5);
    for (const auto& f : frames) EXPECT_EQ(f.header.channel, 1);

    // Keep-alives go to the unicast port; the close ends the group stream.
    ASSERT_TRUE(udp.Send(proto::MakeKeepAlive(l.login.session, 1)));
    EXPECT_NE(control().Wait("keep-alive session=" + std::to_string(l.login.session) + " ch=1 transport=multicast"), "");
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(l.login.session, 1)));
    // A multicast stream is logged under its group, so this line names no session.
    EXPECT_NE(control().Wait("stream-stop group=1 reason=close"), "");
    EXPECT_EQ(Count("violation"), 0u);
}

// The seconds since the simulator's start that a log line carries.
double LineTime(const std::string& line) { return std::stod(testsupport::Field(line, "t")); }

// The simulator's own clock judges the time-out: a stream ends only once
// the time-out has passed since its open or its last keep-alive as the log
// shows them (a keep-alive is logged before the time-out counts from it).
// Returns that gap in seconds, or -1 when the stream did not end.
double GapBeforeTimeout(const std::vector<std::string>& lines, uint8_t session) {
    // The spaces on both sides keep session 1 from matching session 12.
    const std::string s = " session=" + std::to_string(session) + " ";
    // Stays -1 until an open or a keep-alive is seen. An open at 0.050, a keep-alive at 0.200 and
    // a time-out at 0.801 give 0.601. A time-out with nothing before it gives 0, which the
    // caller's lower limit rejects.
    double last = -1;
    for (const std::string& line : lines) {
        if (line.find(s) == std::string::npos) continue;
        if (line.find(" rx ") != std::string::npos && line.find(" name=stream-open ") != std::string::npos)
            last = LineTime(line);
        else if (line.find(" keep-alive ") != std::string::npos)
            last = LineTime(line);
        else if (line.find(" stream-stop ") != std::string::npos && line.find(" reason=keepalive-timeout") != std::string::npos)
            return last < 0 ? 0 : LineTime(line) - last;
    }
    return -1;
}

TEST_F(SimTest, UdpStreamWithoutKeepAliveTimesOut) {
    // 600 ms keeps the test short and still leaves room for about four keep-alives at the 150 ms
    // interval used below.
    StartSim({"--keepalive-timeout", "600"});
    Live kept = LiveLogin(port());
    Live lost = LiveLogin(port());
    UdpClient kept_udp(port()), lost_udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(kept_udp.Open(kept.login.session, 0, &reply));
    ASSERT_TRUE(lost_udp.Open(lost.login.session, 0, &reply));
    const std::string lost_stop =
        "stream-stop session=" + std::to_string(lost.login.session) + " reason=keepalive-timeout";
    // Keep-alives every 150 ms until the other stream has timed out (the
    // bound is for a hang only), and for another time-out beyond it.
    const auto bound = Clock::now() + std::chrono::seconds(20);
    // Counts the rounds after the loss: -1 until the lost stream's time-out is logged, 0 in the
    // round that sees it, then up to 5. Those five rounds last at least 750 ms, longer than the
    // 600 ms time-out, so the kept stream has to outlive another full period.
    int after = -1;
    while (after < 5 && Clock::now() < bound) {
        kept_udp.Send(proto::MakeKeepAlive(kept.login.session, 0));
        usleep(150000);
        if (after >= 0 || Count(lost_stop) == 1) ++after;
    }
    // Fails when the loop ran into its bound, and also when one stream's time-out was logged
    // twice.
    ASSERT_EQ(Count(lost_stop), 1u);
    const std::vector<std::string> lines = log().Lines(0);
    // The log's times are whole milliseconds, each rounded down.
    EXPECT_GE(GapBeforeTimeout(lines, lost.login.session), 0.599) << "timed out early";
    // The kept stream never times out while its keep-alives come in time by
    // the simulator's clock; a test held up for longer than the time-out may
    // see it end, rightly.
    const double kept_gap = GapBeforeTimeout(lines, kept.login.session);
    if (kept_gap >= 0) {
        EXPECT_GE(kept_gap, 0.599) << "timed out though its keep-alives came";
    }
}

TEST_F(SimTest, StreamRequestsAreCheckedStrictly) {
    StartSim();
    Live l = LiveLogin(port());
    // The table adds 100 to this number to name a session that no login was given.
    const uint8_t s = l.login.session;
    UdpClient udp(port());
    std::vector<uint8_t> d;
    // The rows are raw bytes, since they must break the rules that the Make functions keep: four
    // command bytes, then the session, then a four-byte channel. The first row differs from a good
    // open only in its first byte; it is logged as a violation but still answered. The order
    // matters: the two rows that expect no-stream need the stream of the first row to be closed
    // again.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* what;
        bool replied;
    } cases[] = {
        {{0x00, 0x00, 0x10, 0x64, s, 0, 0, 0, 1}, "what=reserved", true},
        {{0x01, 0x00, 0x10, 0x64, uint8_t(s + 100), 0, 0, 0, 1}, "what=unknown-session", false},
        {{0x01, 0x00, 0x10, 0x64, s, 0, 0, 0, 9}, "what=bad-channel", false},
        {{0x01, 0x00, 0x10, 0x64, s, 0, 0, 0}, "what=size", false},
        {{0x00, 0x00, 0x10, 0x6A, s, 0, 0, 0, 1}, "what=no-stream", false},
        {{0x00, 0x00, 0x10, 0x65, s, 0, 0, 0, 1}, "what=no-stream", false},
        {{0x00, 0x00, 0x12, 0x34}, "what=unexpected-datagram", false},
        {{0x00, 0x00}, "what=short-datagram", false},
    };
    for (const Case& c : cases) {
        // Taken before sending, so that a violation logged for an earlier row cannot satisfy this
        // one; no-stream occurs in two rows.
        size_t mark = control().Mark();
        ASSERT_TRUE(udp.SendRaw(c.bytes.data(), c.bytes.size()));
        EXPECT_NE(control().Wait(std::string("violation ") + c.what, kWaitMs, mark), "") << c.what;
        // Waiting showed that the line exists; this shows that one bad datagram is reported
        // exactly once.
        EXPECT_EQ(control().Count(std::string(c.what) + " from=" + std::to_string(mark)), 1u) << c.what;
        bool got = udp.Receive(&d, 300);
        EXPECT_EQ(got, c.replied) << c.what;
        if (got) {  // that stream is open now: close it and let it go quiet
            udp.Send(proto::MakeStreamClose(s, 1));
            while (udp.Receive(&d, 200)) {
            }
        }
    }
}

TEST_F(SimTest, CameraControlDatagramsAreRecorded) {
    StartSim();
    Live l = LiveLogin(port());
    const uint8_t s = l.login.session;
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(s, 2, &reply));
    // Encodes into a buffer of fixed size and sends it over the open client, so each packet
    // travels as one datagram.
    auto send = [&](const proto::PTZPACKET& p) {
        uint8_t out[proto::kPtzPacketSize];
        proto::EncodePtzPacket(p, out);
        return udp.SendRaw(out, sizeof out);
    };
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPanTilt, s, 0xE002, 2, 0)));
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPanTilt, s, 0xE032, 2, 0)));
    // Unlike a held key such as pan-left, a preset takes a parameter, and the 12 must turn up in
    // the log as param=12.
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPanTilt, s, proto::kPtzPresetSet, 2, 12)));
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzLens, s, 0xE000, 2, 0)));
    uint8_t sw[proto::kPtzSwitchPacketSize];
    // A switch packet has its own layout and size, so it cannot go through the helper above.
    proto::EncodePtzSwitchPacket(proto::MakePtzSwitchPacket(s, 3, true, 2), sw);
    ASSERT_TRUE(udp.SendRaw(sw, sizeof sw));
    const std::string ss = std::to_string(s);
    EXPECT_NE(control().Wait("ptz session=" + ss + " cmd=0x1066 ch=2 code=0xe002 param=0 action=pan-left"), "");
    EXPECT_NE(control().Wait("ptz session=" + ss + " cmd=0x1066 ch=2 code=0xe032 param=0"), "");
    EXPECT_NE(control().Wait("ptz session=" + ss + " cmd=0x1066 code=0xe00d param=12"), "");
    EXPECT_NE(control().Wait("ptz session=" + ss + " cmd=0x1067 name=ptz-lens code=0xe000 action=zoom-in"), "");
    EXPECT_NE(control().Wait("ptz session=" + ss + " cmd=0x1069 switch=3 state=1"), "");
    // The 13 bytes are four for the command, one for the session, two for the code e002, four for
    // channel 2 and two for the parameter. The pattern leaves the last byte to the star.
    EXPECT_NE(control().Wait("rx proto=udp session=" + ss + " ch=2 name=ptz-pantilt len=13 hex=00001066" +
                             sim::HexText(&s, 1) + "e0020000000200*"),
              "");
    // Must stay ahead of the packets below, which cause violations on purpose.
    EXPECT_EQ(Count("violation"), 0u);

    // Wrong codes, a parameter on a held key and another channel are violations.
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPicture, s, 0xE000, 2, 0)));
    // The same code 0xE000 passed as zoom-in with the lens command above, so codes are judged per
    // command.
    EXPECT_NE(control().Wait("violation cmd=0x1068 what=code"), "");
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPanTilt, s, 0xE001, 2, 5)));
    EXPECT_NE(control().Wait("violation cmd=0x1066 what=param"), "");
    ASSERT_TRUE(send(proto::MakePtzPacket(proto::kCmdPtzPanTilt, s, 0xE001, 3, 0)));
    // The open stream shows channel 2, so a packet for channel 3 does not belong to it.
    EXPECT_NE(control().Wait("violation cmd=0x1066 what=channel"), "");
}

TEST_F(SimTest, FrameViewGetsTheChannelsOfItsMask) {
    StartSim({"--channels", "4"});
    Live l = LiveLogin(port(), proto::kLoginFrameView);
    const uint8_t s = l.login.session;
    UdpClient udp(port());
    // Mask 0x5 is binary 101, and bit n stands for channel n, so channels 0 and 2 are asked for.
    // UdpClient::Open is not used here because it sends the single-channel request.
    ASSERT_TRUE(udp.Send(proto::MakeFrameViewOpen(s, 0x5)));
    std::vector<uint8_t> d;
    ASSERT_TRUE(udp.Receive(&d, kWaitMs));
    proto::STREAMREPLY reply;
    ASSERT_TRUE(proto::DecodeStreamReply(d.data(), d.size(), &reply));
    EXPECT_EQ(reply.header.command, proto::kCmdStreamReply);
    EXPECT_EQ(reply.transport, proto::kTransportUdp);
    SocketSource source(udp.fd(), true, 2000);
    media::FrameReader reader(source);
    auto frames = ReadPictures(reader, 10);
    ExpectWellFormed(frames, {0, 2});
    std::set<int> seen;
    for (const auto& f : frames) seen.insert(f.header.channel);
    // The check above only rules out other channels; this one shows that both requested channels
    // really sent something.
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(udp.Send(proto::MakeKeepAlive(s, 0)));
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(s, 0)));
    EXPECT_NE(control().Wait("stream-stop session=" + std::to_string(s) + " reason=close"), "");
    EXPECT_EQ(Count("violation"), 0u);

    // The mask may only name existing channels.
    ASSERT_TRUE(udp.Send(proto::MakeFrameViewOpen(s, 0x10)));
    // 0x10 sets bit 4, and with four channels the highest valid bit is 3.
    EXPECT_NE(control().Wait("violation what=bad-mask"), "");
}

TEST_F(SimTest, AllChannelsOfASixteenChannelRecorder) {
    StartSim({"--channels", "16"});
    Live l = LiveLogin(port());
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(l.login.session, proto::kAllChannels, &reply));
    SocketSource source(udp.fd(), true, 2000);
    media::FrameReader reader(source);
    // Sixteen channels that each begin with a picture and an audio block due at time 0 make 32
    // frames, so 64 leave room for a second round.
    auto frames = ReadFrames(reader, 64);
    std::set<int> seen;
    for (const auto& f : frames) seen.insert(f.header.channel);
    EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace simtest
