/*
 * Arms faults in the simulator, then plays the client and compares what reaches its sockets with
 * what the control log reports. A fault armed by command is used up by the events it hits, once
 * unless times= or always says otherwise, while one given with --fault holds for the run. The
 * usual path is to arm the fault, log in over TCP, open a stream over UDP with the session number
 * from the login reply, and read frames from whichever socket the transport names. Arming has to
 * come before the step it should hit. Log waits mostly name the session, so that a line from an
 * earlier one cannot satisfy them.
 */
#include <gtest/gtest.h>

#include "media/common/frame.h"
#include "sim/streamer.h"
#include "tests/sim/simfixture.h"

namespace simtest {
namespace {

TEST_F(SimTest, ArmedRefusalHitsTheNextMatchingLoginOnly) {
    StartSim();
    ASSERT_EQ(control().Command("fault login.refuse=2 type=0"), "ok");
    proto::LOGINREPLY reply;
    // A login of another type comes first, to show that it neither trips the fault nor uses it up.
    simnet::Fd admin = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
    EXPECT_TRUE(proto::LoginAccepted(reply)) << "the fault names type 0";
    simnet::Fd first = LoginSession(port(), proto::kLoginLive, "x", &reply);
    ASSERT_TRUE(first.valid());
    EXPECT_FALSE(proto::LoginAccepted(reply));
    EXPECT_EQ(reply.status, 2);
    // The same login again: the fault was good for one hit, so this one is accepted.
    simnet::Fd second = LoginSession(port(), proto::kLoginLive, "x", &reply);
    EXPECT_TRUE(proto::LoginAccepted(reply));
    EXPECT_EQ(Count("fault login.refuse=2"), 1u);
}

TEST_F(SimTest, CommandLineFaultHoldsForTheRun) {
    StartSim({"--fault", "login.refuse=4"});
    // Repeated because a fault armed by command would be gone after the first login.
    for (int i = 0; i < 3; ++i) {
        proto::LOGINREPLY reply;
        simnet::Fd fd = LoginSession(port(), proto::kLoginAdmin, "x", &reply);
        ASSERT_TRUE(fd.valid());
        EXPECT_FALSE(proto::LoginAccepted(reply));
        EXPECT_EQ(reply.status, 4);
        EXPECT_TRUE(proto::RefusalEndsAdminSession(proto::kLoginAdmin, reply.status));
    }
}

TEST_F(SimTest, WrongLoginReplyCode) {
    StartSim();
    ASSERT_EQ(control().Command("fault login.wrong-reply=0x1234"), "ok");
    proto::LOGINREPLY reply;
    simnet::Fd fd = LoginSession(port(), proto::kLoginLive, "x", &reply);
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(reply.header.command, 0x1234);
    EXPECT_FALSE(proto::LoginAccepted(reply));
    // The status alone looks like success, so acceptance has to depend on the reply code too.
    // Status 0 has no refusal text, hence the nullptr below.
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(proto::LoginRefusalText(proto::kLoginLive, reply.status), nullptr);
}

TEST_F(SimTest, SilentAndCutLoginReplies) {
    StartSim();
    // The request is encoded and sent by hand, since LoginSession would hide how many reply bytes
    // came before the timeout or the close.
    uint8_t req[proto::kLoginRequestSize];
    proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginLive, "x"), req);
    uint8_t in[proto::kLoginReplySize];
    size_t got = 0;

    ASSERT_EQ(control().Command("fault login.silent"), "ok");
    simnet::Fd silent = Connect(port());
    ASSERT_EQ(simnet::SendAll(silent.get(), req, sizeof req, kWaitMs), simnet::Io::kOk);
    // This wait runs to its end whenever the test passes, so it is shorter than kWaitMs.
    EXPECT_EQ(simnet::RecvExact(silent.get(), in, sizeof in, 600, &got), simnet::Io::kTimeout);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(control().Wait("fault login.silent"), "");

    ASSERT_EQ(control().Command("fault login.close-mid-reply"), "ok");
    simnet::Fd cut = Connect(port());
    ASSERT_EQ(simnet::SendAll(cut.get(), req, sizeof req, kWaitMs), simnet::Io::kOk);
    EXPECT_EQ(simnet::RecvExact(cut.get(), in, sizeof in, kWaitMs, &got), simnet::Io::kClosed);
    // The three bytes show that the reply had begun, which tells this fault from a plain close.
    EXPECT_EQ(got, 3u);
}

TEST_F(SimTest, DelayedLoginReplyComesWholeAfterTheDelay) {
    StartSim();
    ASSERT_EQ(control().Command("fault login.delay=1500"), "ok");
    uint8_t req[proto::kLoginRequestSize];
    proto::EncodeLoginRequest(proto::MakeLoginRequest(proto::kLoginLive, "x"), req);
    uint8_t in[proto::kLoginReplySize];
    size_t got = 0;
    simnet::Fd fd = Connect(port());
    ASSERT_EQ(simnet::SendAll(fd.get(), req, sizeof req, kWaitMs), simnet::Io::kOk);
    // Nothing at first; then the whole accepted reply.
    EXPECT_EQ(simnet::RecvExact(fd.get(), in, sizeof in, 300, &got), simnet::Io::kTimeout);
    // No byte was taken by the read that timed out, so the next read on this connection starts at
    // the reply's first byte.
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(simnet::RecvExact(fd.get(), in, sizeof in, kWaitMs, &got), simnet::Io::kOk);
    proto::LOGINREPLY reply;
    ASSERT_TRUE(proto::DecodeLoginReply(in, sizeof in, &reply));
    EXPECT_TRUE(proto::LoginAccepted(reply));
    EXPECT_NE(control().Wait("fault login.delay=1500"), "");
}

// One fault and its expected outcome. replied and reply_size describe the datagram that answers
// the open, code to transport its decoded fields, and frames whether a stream follows. log is the
// start of the expected log line, to which the test adds the session.
struct OpenFault {
    const char* text;
    bool replied;
    size_t reply_size;
    uint16_t code;
    uint8_t standard;
    uint8_t transport;
    bool frames;
    const char* log;
};

TEST_F(SimTest, StreamOpenFaults) {
    // A bare wrong-reply sends 0x105B, one above the proper code. The 8-byte row is half of a
    // 16-byte reply; its standard and transport are not compared. Transport 0 moves the frames to
    // the login's TCP connection, while the unknown transport 7 yields none.
    const OpenFault cases[] = {
        {"open.silent", false, 0, 0, 0, 0, false, "fault open.silent"},
        {"open.wrong-reply=0x1065", true, 16, 0x1065, 0, 1, false, "fault open.wrong-reply=0x1065"},
        {"open.wrong-reply", true, 16, 0x105B, 0, 1, false, "fault open.wrong-reply"},
        {"open.close-mid-reply", true, 8, 0x105A, 0, 0, false, "fault open.close-mid-reply"},
        {"open.standard=ntsc", true, 16, 0x105A, 1, 1, true, "fault open.standard=ntsc"},
        {"open.transport=7", true, 16, 0x105A, 0, 7, false, "stream-none reason=unknown-transport transport=7"},
        {"open.transport=0", true, 16, 0x105A, 0, 0, true, "stream-start transport=tcp"},
    };
    StartSim();
    for (const OpenFault& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(control().Command(std::string("fault ") + c.text), "ok");
        proto::LOGINREPLY login;
        // A new login per case gives it a session number of its own to look for in the log.
        simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
        ASSERT_TRUE(tcp.valid());
        UdpClient udp(port());
        ASSERT_TRUE(udp.Send(proto::MakeStreamOpen(login.session, 1)));
        std::vector<uint8_t> d;
        bool got = udp.Receive(&d, 700);
        ASSERT_EQ(got, c.replied);
        std::string s = std::to_string(login.session);
        EXPECT_NE(control().Wait(std::string(c.log) + " session=" + s), "");
        if (!got) continue;
        ASSERT_EQ(d.size(), c.reply_size);
        // A cut reply is laid over zeros, so the decoder still gets 16 bytes and the code in the
        // first half can be read. The size was checked just above, so the copy stays within the
        // array.
        uint8_t full[16] = {};
        std::copy(d.begin(), d.end(), full);
        proto::STREAMREPLY reply;
        proto::DecodeStreamReply(full, sizeof full, &reply);
        EXPECT_EQ(reply.header.command, c.code);
        if (c.reply_size == 16) {
            EXPECT_EQ(reply.standard, c.standard);
            EXPECT_EQ(reply.transport, c.transport);
        } else {
            uint8_t b;
            size_t n = 0;
            EXPECT_EQ(simnet::RecvSome(tcp.get(), &b, 1, kWaitMs, &n), simnet::Io::kClosed)
                << "the session breaks off after half a reply";
        }
        // The transport in the reply, not the one configured, decides where to read. Transport 7
        // falls to the UDP socket, where the 500 ms wait passes without a frame.
        int stream_fd = c.transport == proto::kTransportTcp ? tcp.get() : udp.fd();
        SocketSource source(stream_fd, c.transport != proto::kTransportTcp, 500);
        media::FrameReader reader(source);
        auto frames = ReadFrames(reader, 3);
        EXPECT_EQ(frames.size(), c.frames ? 3u : 0u);
        udp.Send(proto::MakeStreamClose(login.session, 1));
        // A close may follow any open: the client cannot tell an unanswered
        // open from a lost reply. (After a cut reply the session may be gone
        // by the time the close comes.)
        if (c.reply_size != 8) {
            EXPECT_NE(control().Wait("close session=" + s), "");
        }
    }
    // Closes sent for streams that did not start must not have been logged as errors of the
    // client.
    EXPECT_EQ(Count("what=no-stream"), 0u);
}

// Which stream replies a datagram fault loses, one open per session: the
// reply is logged either as sent (tx) or as lost (drop), and the stream
// starts either way.
std::string LostReplies(uint16_t port, Control& control, int opens) {
    // One character per open, 'x' for lost and '.' for sent. The early returns give words instead,
    // so a failed comparison names the step that went wrong.
    std::string pattern;
    for (int i = 0; i < opens; ++i) {
        proto::LOGINREPLY login;
        simnet::Fd tcp = LoginSession(port, proto::kLoginLive, "x", &login);
        if (!tcp.valid()) return "no login";
        UdpClient udp(port);
        udp.Send(proto::MakeStreamOpen(login.session, 1));
        const std::string s = "session=" + std::to_string(login.session);
        // Reading the outcome from the log avoids waiting out a receive timeout for each lost
        // reply.
        const std::string line = control.Wait("cmd=0x105a " + s);
        if (line.empty()) return "no reply line";
        if (control.Wait("stream-start " + s).empty()) return "no stream";
        pattern += line.find(" drop ") != std::string::npos ? 'x' : '.';
        udp.Send(proto::MakeStreamClose(login.session, 1));
        // Waiting for the stop keeps the opens strictly one after another, so that position i in
        // the pattern is the i-th reply.
        if (control.Wait("stream-stop " + s).empty()) return "no stream stop";
    }
    return pattern;
}

TEST_F(SimTest, DatagramFaultsLoseTheRepliesTheyName) {
    StartSim();
    struct Case {
        const char* fault;
        const char* lost;
    };
    // drop=N loses the N-th matching reply: with always, drop=2 takes the 2nd, 4th and 6th, while
    // drop=3 times=1 takes the 3rd and is then spent. loss is a percentage, so 100 with times=2
    // loses the first two. The last case names a code that these replies do not carry, so nothing
    // is lost.
    const Case cases[] = {
        {"datagram.drop cmd=0x105a", "x....."},
        {"datagram.drop=2 always", ".x.x.x"},
        {"datagram.drop=3 times=1", "..x..."},
        {"datagram.loss=100 times=2", "xx...."},
        {"datagram.loss=0 always", "......"},
        {"datagram.drop cmd=0x105b always", "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // An always fault from the case before would otherwise still be armed and mix into this
        // pattern.
        ASSERT_EQ(control().Command("clear"), "ok");
        ASSERT_EQ(control().Command(std::string("fault ") + c.fault), "ok");
        EXPECT_EQ(LostReplies(port(), control(), 6), c.lost);
    }
    // A share is drawn from the seed: the same seed loses the same replies.
    ASSERT_EQ(control().Command("clear"), "ok");
    ASSERT_EQ(control().Command("fault datagram.loss=50 seed=7 always"), "ok");
    const std::string first = LostReplies(port(), control(), 16);
    // Clearing and arming again starts the draw over from the seed; without it the second run
    // would go on from where the first stopped.
    ASSERT_EQ(control().Command("clear"), "ok");
    ASSERT_EQ(control().Command("fault datagram.loss=50 seed=7 always"), "ok");
    EXPECT_EQ(LostReplies(port(), control(), 16), first);
    // Both outcomes must occur, or two runs that lost everything or nothing would count as equal.
    EXPECT_NE(first.find('x'), std::string::npos) << first;
    EXPECT_NE(first.find('.'), std::string::npos) << first;
    // In turn a zero interval, a share above 100, a missing share and a seed that is not a number.
    for (const char* bad : {"datagram.drop=0", "datagram.loss=101", "datagram.loss", "datagram.loss=5 seed=x"})
        EXPECT_EQ(control().Command(std::string("fault ") + bad).rfind("err ", 0), 0u) << bad;
}

TEST_F(SimTest, NamedGroupGoesIntoTheMulticastReplyAndNoStreamStarts) {
    StartSim({"--transport", "multicast"});
    ASSERT_EQ(control().Command("fault open.group=0.0.0.0"), "ok");
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
    ASSERT_TRUE(tcp.valid());
    UdpClient udp(port());
    ASSERT_TRUE(udp.Send(proto::MakeStreamOpen(login.session, 1)));
    std::vector<uint8_t> d;
    ASSERT_TRUE(udp.Receive(&d, kWaitMs));
    ASSERT_EQ(d.size(), proto::kStreamReplySize);
    proto::STREAMREPLY reply;
    ASSERT_TRUE(proto::DecodeStreamReply(d.data(), d.size(), &reply));
    EXPECT_EQ(reply.header.command, proto::kCmdStreamReply);
    EXPECT_EQ(reply.transport, proto::kTransportMulticast);
    EXPECT_EQ(reply.group, 0u);
    EXPECT_NE(control().Wait("fault open.group=0.0.0.0 session=" + std::to_string(login.session)), "");
    // The next open, without the fault, names the configured group again.
    ASSERT_TRUE(udp.Send(proto::MakeStreamOpen(login.session, 1)));
    ASSERT_TRUE(udp.Receive(&d, kWaitMs));
    ASSERT_TRUE(proto::DecodeStreamReply(d.data(), d.size(), &reply));
    EXPECT_EQ(reply.group, 0xE0050607u);
    EXPECT_NE(control().Wait("stream-start"), "");
    // Two opens but one start in the whole log: the open with group 0 started no stream. The wait
    // above makes sure the second open's start is logged before counting.
    EXPECT_EQ(control().Count("stream-start"), 1u);
}

TEST_F(SimTest, StreamBreaksOffMidFrame) {
    StartSim({"--transport", "tcp"});
    ASSERT_EQ(control().Command("fault stream.close-after=5"), "ok");
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(login.session, 0, &reply));
    SocketSource source(tcp.get(), false, kWaitMs);
    media::FrameReader reader(source);
    // Asks for far more than will come, so it is the break that ends the read and not the count.
    auto frames = ReadFrames(reader, 100);
    EXPECT_EQ(frames.size(), 5u);
    EXPECT_GT(source.bytes(), 5u * media::kFrameHeaderSize) << "part of a sixth frame arrived";
    EXPECT_NE(control().Wait("stream-stop session=" + std::to_string(login.session) + " reason=fault-close frames=5"),
              "");

    // Over UDP the datagrams simply stop.
    ASSERT_EQ(control().Command("fault stream.close-after=3 times=1"), "ok");
    // Overrides the tcp transport given at the start for the next open, so one simulator serves
    // both halves of the test.
    ASSERT_EQ(control().Command("fault open.transport=1"), "ok");
    simnet::Fd tcp2 = LoginSession(port(), proto::kLoginLive, "x", &login);
    UdpClient udp2(port());
    ASSERT_TRUE(udp2.Open(login.session, 0, &reply));
    ASSERT_EQ(reply.transport, proto::kTransportUdp);
    std::vector<uint8_t> d;
    int datagrams = 0;
    while (udp2.Receive(&d, 600)) ++datagrams;
    // A frame goes out as one datagram here, so the half frame adds one to the count. The loop
    // ends after 600 ms of silence, as UDP has no close to report.
    EXPECT_EQ(datagrams, 4) << "three frames and half a fourth";
}

// Held back after three whole frames, the fourth comes half at once and then
// a byte at a time, each over UDP a datagram of its own; it never comes whole,
// and a kick ends the trickle at once.
TEST_F(SimTest, HeldBackFrameTricklesAndNeverComesWhole) {
    for (const char* transport : {"tcp", "udp"}) {
        SCOPED_TRACE(transport);
        StartSim({"--transport", transport});
        // Limits the log waits below to lines written during this pass.
        const size_t mark = control().Mark();
        ASSERT_EQ(control().Command("fault stream.trickle-after=3"), "ok");
        proto::LOGINREPLY login;
        simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
        ASSERT_TRUE(tcp.valid());
        UdpClient udp(port());
        proto::STREAMREPLY reply;
        ASSERT_TRUE(udp.Open(login.session, 0, &reply));
        const bool datagrams = std::string(transport) == "udp";
        std::vector<uint8_t> bytes;
        std::vector<size_t> sizes;  // of the datagrams
        // Appends one read to bytes and its length to sizes; false means timeout, close or error.
        // Over TCP the lengths depend on how the stream was split up, so sizes is checked for UDP
        // alone.
        auto receive = [&](int ms) {
            std::vector<uint8_t> d;
            if (datagrams) {
                if (!udp.Receive(&d, ms)) return false;
            } else {
                d.resize(65536);
                size_t n = 0;
                if (simnet::RecvSome(tcp.get(), d.data(), d.size(), ms, &n) != simnet::Io::kOk || n == 0) return false;
                d.resize(n);
            }
            sizes.push_back(d.size());
            bytes.insert(bytes.end(), d.begin(), d.end());
            return true;
        };
        // Where the fourth frame starts and how long it is, once its header is in.
        size_t fourth = 0, length = 0;
        // Walks the headers from the start of bytes on each call, stepping over header and
        // payload, and returns false while a header is still incomplete. fourth and length also
        // change during such partial walks, so they hold the fourth frame's values only once it
        // returns true. The size test comes first, which keeps the decoder from being given an
        // offset past the end.
        auto fourthHeader = [&] {
            size_t at = 0;
            for (int k = 0; k <= 3; ++k) {
                media::FRAME_HEADER h;
                if (at + media::kFrameHeaderSize > bytes.size() ||
                    !media::DecodeFrameHeader(bytes.data() + at, bytes.size() - at, &h))
                    return false;
                fourth = at;
                length = media::kFrameHeaderSize + h.length;
                at += length;
            }
            return true;
        };
        while (!fourthHeader())
            ASSERT_TRUE(receive(kWaitMs)) << "the fourth frame's header never came";
        const std::string id = std::to_string(login.session);
        const std::string held = control().Wait("stream-trickle session=" + id + " after=3", kWaitMs, mark);
        ASSERT_NE(held, "");
        // The first half is rounded down, so an odd length leaves the larger part held: of 101
        // bytes, 50 go out and 51 are held.
        EXPECT_EQ(held.substr(held.find("held=")), "held=" + std::to_string(length - length / 2));
        // Half the frame, then two bytes of the rest.
        while (bytes.size() < fourth + length / 2 + 2)
            ASSERT_TRUE(receive(kWaitMs)) << "the held frame did not trickle";
        if (datagrams) {
            // The loop above reads one datagram at a time and stops at the second trickled byte,
            // so later bytes are not yet in sizes.
            ASSERT_EQ(sizes.size(), 6u) << "three frames, half a fourth and a byte twice";
            EXPECT_EQ(sizes[3], length / 2);
            EXPECT_EQ(sizes[4], 1u);
            EXPECT_EQ(sizes[5], 1u);
        }
        ASSERT_EQ(control().Command("kick session=" + id), "ok");
        // The count stays at 3, as the partly sent frame is not counted.
        EXPECT_NE(control().Wait("stream-stop session=" + id + " reason=kick frames=3", kWaitMs, mark), "");
        // Over UDP what was on its way, then nothing for three times the
        // trickle's pace; over TCP the connection closes.
        while (receive(datagrams ? 3 * sim::kTrickleGapMs : kWaitMs)) {
        }
        // Checked after the drain, so bytes that were under way at the kick are included.
        EXPECT_LT(bytes.size(), fourth + length) << "the held frame came whole";
        EXPECT_EQ(Count("violation"), 0u);
    }
}

// Held for the whole run (given on the command line), the cut comes to every
// stream in turn: each reconnect is cut again after as many frames.
TEST_F(SimTest, CommandLineCutEndsEveryStream) {
    for (const char* transport : {"tcp", "udp"}) {
        SCOPED_TRACE(transport);
        // Started anew for each transport, then kept for the three rounds, since the fault has to
        // outlast the streams it cuts.
        StartSim({"--transport", transport, "--fault", "stream.close-after=4"});
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            proto::LOGINREPLY login;
            simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
            ASSERT_TRUE(tcp.valid());
            UdpClient udp(port());
            proto::STREAMREPLY reply;
            ASSERT_TRUE(udp.Open(login.session, 0, &reply));
            if (std::string(transport) == "tcp") {
                SocketSource source(tcp.get(), false, kWaitMs);
                media::FrameReader reader(source);
                // The limit of 100 is out of reach; the cut ends the read after four whole frames.
                EXPECT_EQ(ReadFrames(reader, 100).size(), 4u);
            } else {
                std::vector<uint8_t> d;
                int datagrams = 0;
                while (udp.Receive(&d, 600)) ++datagrams;
                EXPECT_EQ(datagrams, 5) << "four frames and half a fifth";
            }
            EXPECT_NE(control().Wait("stream-stop session=" + std::to_string(login.session) +
                                     " reason=fault-close frames=4"),
                      "");
        }
        // One line per round, which also shows that no stream was cut twice.
        EXPECT_EQ(control().Count(std::string("reason=fault-close transport=") + transport), 3u);
    }
}

TEST_F(SimTest, KickBreaksASessionOff) {
    StartSim({"--transport", "tcp"});
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(port(), proto::kLoginLive, "x", &login);
    UdpClient udp(port());
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(login.session, 0, &reply));
    SocketSource source(tcp.get(), false, kWaitMs);
    media::FrameReader reader(source);
    // Two whole frames prove that the stream is running before the kick.
    ASSERT_EQ(ReadFrames(reader, 2).size(), 2u);
    EXPECT_EQ(control().Command("kick session=" + std::to_string(login.session)), "ok");
    EXPECT_NE(control().Wait("stream-stop session=" + std::to_string(login.session) + " reason=kick"), "");
    // Empties the connection of frames sent before the kick; the close is seen only after the data
    // ahead of it has been read.
    ReadFrames(reader, 1000);
    uint8_t b;
    size_t n = 0;
    EXPECT_EQ(simnet::RecvSome(tcp.get(), &b, 1, kWaitMs, &n), simnet::Io::kClosed);
    // No session 250 was opened here, so the kick must be refused.
    EXPECT_EQ(control().Command("kick session=250").rfind("err", 0), 0u);
    // The client's keep-alive and close, on their way before it saw the kick,
    // are no fault of its own.
    const std::string id = std::to_string(login.session);
    // Sent after the stream has ended, these must be logged as late and not as violations, which
    // the last check confirms.
    ASSERT_TRUE(udp.Send(proto::MakeKeepAlive(login.session, 0)));
    EXPECT_NE(control().Wait("after-stream-end session=" + id + " name=keep-alive"), "");
    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(login.session, 0)));
    EXPECT_NE(control().Wait("after-stream-end session=" + id + " name=stream-close"), "");
    EXPECT_EQ(Count("violation"), 0u);
}

}  // namespace
}  // namespace simtest
