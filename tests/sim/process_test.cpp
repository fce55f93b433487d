/*
 * Runs recsim as a child process and checks what shows only from outside: exit codes, printed
 * text, the ready file, the log file and streams over real sockets. A streaming test starts the
 * child, logs in by TCP, sends the open by UDP, then reads frames from the socket that fits the
 * configured transport through a SocketSource and a FrameReader. What the child did is read from
 * its control socket while it runs, or from its log file once it has ended.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "media/common/longtime.h"
#include "sim/net/socket.h"
#include "tests/sim/simclient.h"
#include "tests/support/recsim.h"
#include "tests/sim/xvidprobe.h"

namespace simtest {
namespace {

// Gives the local time in the form the frame headers carry, so the two can be compared. The tm
// fields need shifting, as years count from 1900 and months from 0: March 2007 is 107 and 2.
uint32_t NowLongTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    media::LOCAL_DATE d{uint16_t(tm.tm_year + 1900), uint8_t(tm.tm_mon + 1), uint8_t(tm.tm_mday)};
    media::LOCAL_TIME t{uint8_t(tm.tm_hour), uint8_t(tm.tm_min), uint8_t(tm.tm_sec)};
    return media::TimeToLong(d, t);
}

// The folder is made at the first call and shared by all tests of this process, so each test needs
// file names of its own. Tests also remove a file before using it, because a repeated run in the
// same process would find the old one.
std::string TempPath(const char* name) {
    static testsupport::TempFolder folder("recsim");
    return folder.File(name);
}

// Three exits are told apart: 0 after the help text, 2 for an option value the parser refuses, 1
// for an unknown fault.
TEST(RecsimProcess, HelpAndBadOptions) {
    std::string out;
    EXPECT_EQ(testsupport::RunRecsimToEnd({"--help"}, 5000, &out), 0);
    EXPECT_NE(out.find("usage: recsim"), std::string::npos);
    // Emptied so that text of the run before cannot satisfy the next search.
    out.clear();
    EXPECT_EQ(testsupport::RunRecsimToEnd({"--channels", "0"}, 5000, &out), 2);
    EXPECT_NE(out.find("--channels"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(testsupport::RunRecsimToEnd({"--fault", "login.explode"}, 5000, &out), 1);
    EXPECT_NE(out.find("unknown fault"), std::string::npos) << out;
}

// Another program's datagram port is never shared: the recorder's datagrams
// would go to it, even where that program allows address reuse.
TEST(RecsimProcess, ADatagramPortAnotherProgramHoldsIsNeverShared) {
    std::string error;
    // The holder has to stay in scope until the child has ended; once the port was free again, the
    // child could bind it and run on.
    simnet::Fd holder = simnet::UdpBind(simnet::Endpoint{simnet::kLoopback, 0}, &error, true);
    ASSERT_TRUE(holder.valid()) << error;
    const uint16_t held = simnet::LocalEndpoint(holder.get()).port;
    std::string out;
    EXPECT_EQ(testsupport::RunRecsimToEnd({"--port", std::to_string(held)}, 10000, &out), 1);
    EXPECT_NE(out.find("Address already in use"), std::string::npos) << out;
}

TEST(RecsimProcess, ReadyFileAndExitAfter) {
    const std::string ready = TempPath("ready");
    std::remove(ready.c_str());
    const std::string log = TempPath("exit-after.log");
    std::remove(log.c_str());
    testsupport::Recsim sim;
    std::string error;
    ASSERT_TRUE(sim.StartArgs({"--ready-file", ready, "--exit-after", "1", "--log", log}, &error)) << error;
    std::ifstream in(ready);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "port=" + std::to_string(sim.port()) + " control=" + std::to_string(sim.control_port()));
    // It ends by itself, cleanly (the bound is for a hang only: a loaded
    // machine may take long), and by its own clock not before its second is up.
    EXPECT_EQ(sim.WaitExit(20000), 0);
    std::ifstream logged(log);
    // Keeps the last matching line, and stays empty if there is none, which the check below
    // reports.
    std::string ended;
    while (std::getline(logged, line))
        if (line.find(" exit-after") != std::string::npos) ended = line;
    ASSERT_NE(ended, "") << "no exit-after line";
    // t holds seconds, and only its lower bound is tested, since a slow machine can make it larger
    // but nothing may make it less than the second asked for.
    EXPECT_GE(std::stod(testsupport::Field(ended, "t")), 1.0) << ended;
    std::remove(ready.c_str());
    std::remove(log.c_str());
}

// Follows one session through its whole life: login, open of channel 3, 150 frames by datagram,
// close, and the log left behind.
TEST(RecsimProcess, LiveStreamOfTheTestPicture) {
    const std::string log_path = TempPath("live.log");
    std::remove(log_path.c_str());
    testsupport::Recsim sim;
    std::string error;
    ASSERT_TRUE(sim.StartArgs({"--channels", "4", "--password", "123456:2", "--log", log_path}, &error)) << error;
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(uint16_t(sim.port()), proto::kLoginLive, "123456", &login);
    ASSERT_TRUE(tcp.valid());
    ASSERT_TRUE(proto::LoginAccepted(login));
    EXPECT_EQ(login.status, 2);
    UdpClient udp(uint16_t(sim.port()));
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(login.session, 3, &reply));
    EXPECT_EQ(reply.transport, proto::kTransportUdp);
    EXPECT_EQ(reply.standard, proto::kStandardPal);
    EXPECT_EQ(reply.audio, 1);

    const uint32_t now = NowLongTime();
    SocketSource source(udp.fd(), true, 3000);
    media::FrameReader reader(source);
    auto frames = ReadFrames(reader, 150);  // about two seconds
    ASSERT_EQ(frames.size(), 150u);
    // The first frame has to be a key picture, because a decoder cannot start on a picture that
    // depends on earlier ones.
    EXPECT_EQ(frames[0].header.type, media::kFrameKey);
    int video = 0, audio = 0;
    std::set<uint32_t> seconds;
    int16_t pcm[media::kAdpcmBlockSamples];
    for (const auto& f : frames) {
        EXPECT_EQ(f.header.channel, 3);
        // Subtracts the smaller from the larger because the values are unsigned: a frame one
        // second older than now would otherwise give 4294967295 instead of 1.
        EXPECT_LE(f.header.time > now ? f.header.time - now : now - f.header.time, 5u);
        seconds.insert(f.header.time);
        if (media::IsVideoFrame(f.header.type)) {
            ++video;
            EXPECT_GT(f.header.length, 0);
        } else if (f.header.type == media::kFrameAudio) {
            ++audio;
            // Every audio payload must decode to a full block; a shorter result would mean a cut
            // or damaged one.
            EXPECT_EQ(media::AdpcmDecodeBlock(f.payload.data(), f.payload.size(), pcm, media::kAdpcmBlockSamples),
                      media::kAdpcmBlockSamples);
        }
    }
    // The two kinds share the 150 frames about evenly, so with at least 70 of each neither can
    // exceed 80.
    EXPECT_GE(video, 70);
    EXPECT_GE(audio, 70);
    EXPECT_GE(seconds.size(), 2u) << "the clock runs";

    ASSERT_TRUE(udp.Send(proto::MakeStreamClose(login.session, 3)));
    Control control(uint16_t(sim.control_port()));
    // The close goes by datagram, so the test waits until the log shows it was handled before it
    // counts violations and stops the child.
    EXPECT_NE(control.Wait("stream-stop session=" + std::to_string(login.session) + " reason=close"), "");
    EXPECT_EQ(control.Count("violation"), 0u);
    EXPECT_EQ(sim.Stop(), 0);

    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    // Only the first four of the nine bytes are compared. The log is read after Stop, so that the
    // line for the stop itself is in it too.
    EXPECT_NE(text.str().find("name=stream-open len=9 hex=01001064"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" stop"), std::string::npos);
    std::remove(log_path.c_str());
}

TEST(RecsimProcess, NtscOverTcpAtThirtyPicturesASecond) {
    testsupport::Recsim sim;
    std::string error;
    ASSERT_TRUE(sim.StartArgs({"--standard", "ntsc", "--transport", "tcp", "--log-frames"}, &error)) << error;
    proto::LOGINREPLY login;
    simnet::Fd tcp = LoginSession(uint16_t(sim.port()), proto::kLoginLive, "x", &login);
    ASSERT_TRUE(tcp.valid());
    UdpClient udp(uint16_t(sim.port()));
    proto::STREAMREPLY reply;
    ASSERT_TRUE(udp.Open(login.session, 0, &reply));
    EXPECT_EQ(reply.standard, proto::kStandardNtsc);
    EXPECT_EQ(reply.transport, proto::kTransportTcp);
    SocketSource source(tcp.get(), false, 3000);
    media::FrameReader reader(source);
    std::vector<ReadFrame> frames;
    int video = 0;
    // Sound comes between the pictures, so frames are taken one at a time and only pictures
    // counted. 31 pictures span 30 intervals, one second at this rate.
    while (video < 31) {
        auto f = ReadFrames(reader, 1);
        ASSERT_EQ(f.size(), 1u);
        if (media::IsVideoFrame(f[0].header.type)) ++video;
        frames.push_back(std::move(f[0]));
    }
    // The pace is read from the recorder's own log: every frame read here
    // was logged before it went out.
    Control control(uint16_t(sim.control_port()));
    // The recorder goes on sending while its log is fetched, so sent may be longer than frames.
    // Only the part read here is compared, and n must count from 0 without a gap, as a connection
    // loses nothing.
    const std::vector<SentFrame> sent =
        SentFrames(control.Lines("log"), "session=" + std::to_string(login.session));
    ASSERT_GE(sent.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(sent[i].n, i);
        EXPECT_EQ(sent[i].type, frames[i].header.type) << "frame " << i;
    }
    // The fault comes back as text, so an empty string means the pace held, and a failure prints
    // what was wrong.
    EXPECT_EQ(PacingFault(sent, 30, 30), "");
}

// Width and height are set apart from each other: resolution 1 doubles the width from 352 to 704,
// while the standard alone decides between 288 and 240 lines.
TEST(RecsimProcess, PictureSizeFollowsStandardAndResolution) {
    struct Case {
        const char* standard;
        const char* resolution;
        int width, height;
    } cases[] = {{"pal", "0", 352, 288}, {"ntsc", "0", 352, 240}, {"pal", "1", 704, 288}, {"ntsc", "1", 704, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.standard) + " " + c.resolution);
        testsupport::Recsim sim;
        std::string error;
        ASSERT_TRUE(sim.StartArgs({"--standard", c.standard, "--resolution", c.resolution, "--transport", "tcp"}, &error))
            << error;
        proto::LOGINREPLY login;
        simnet::Fd tcp = LoginSession(uint16_t(sim.port()), proto::kLoginLive, "x", &login);
        UdpClient udp(uint16_t(sim.port()));
        proto::STREAMREPLY reply;
        ASSERT_TRUE(udp.Open(login.session, 0, &reply));
        // Turns the option's single digit into a number, '1' - '0' = 1.
        EXPECT_EQ(reply.resolution, c.resolution[0] - '0');
        SocketSource source(tcp.get(), false, 3000);
        media::FrameReader reader(source);
        auto frames = ReadFrames(reader, 1);
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_EQ(frames[0].header.type, media::kFrameKey);
        int w = 0, h = 0;
        // The size is read from the picture's own data, not from the stream reply, so it shows
        // what was really encoded.
        EXPECT_TRUE(ProbeKeyPicture(frames[0].payload.data(), frames[0].payload.size(), &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(RecsimProcess, QuitOverTheControlSocket) {
    testsupport::Recsim sim;
    std::string error;
    // No password is configured, so the refusal below can come only from this fault, whose type=1
    // filter matches the administrator login.
    ASSERT_TRUE(sim.StartArgs({"--fault", "login.refuse=2 type=1"}, &error)) << error;
    proto::LOGINREPLY login;
    simnet::Fd admin = LoginSession(uint16_t(sim.port()), proto::kLoginAdmin, "x", &login);
    EXPECT_FALSE(proto::LoginAccepted(login));
    Control control(uint16_t(sim.control_port()));
    EXPECT_EQ(control.Command("quit"), "ok");
    // The "ok" only acknowledges the command; the exit code collected here shows that the process
    // really ended, and with 0.
    EXPECT_EQ(sim.Stop(5000), 0);
}

// Sends one right password of six characters and two wrong ones, of eight and thirteen, then
// searches the finished log. The request has room for eight characters, so the longest shows as
// eight too.
TEST(RecsimProcess, TheLogNeverHoldsAPassword) {
    const std::string log = TempPath("passwords.log");
    std::remove(log.c_str());
    testsupport::Recsim sim;
    std::string error;
    ASSERT_TRUE(sim.StartArgs({"--password", "Kx7q2w:3", "--log", log}, &error)) << error;
    struct Case {
        const char* password;
        bool accepted;
        const char* line;
    } cases[] = {
        {"Kx7q2w", true, "login peer="},
        {"Zr9Pb4mY", false, "login peer="},
        {"Zr9Pb4mYextra", false, "login peer="},
    };
    for (const Case& c : cases) {
        proto::LOGINREPLY reply;
        simnet::Fd fd = LoginSession(uint16_t(sim.port()), proto::kLoginAdmin, c.password, &reply);
        ASSERT_TRUE(fd.valid()) << c.password;
        EXPECT_EQ(proto::LoginAccepted(reply), c.accepted) << c.password;
    }
    Control control(uint16_t(sim.control_port()));
    EXPECT_EQ(control.Command("quit"), "ok");
    // The child must have ended before its log is read, or lines could still be missing and the
    // search for leaked text would prove little.
    EXPECT_EQ(sim.Stop(5000), 0);

    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("login peer="), std::string::npos) << text;
    EXPECT_NE(text.find("type=1 password=****** result=accepted"), std::string::npos) << text;
    EXPECT_NE(text.find("type=1 password=******** result=refused"), std::string::npos) << text;
    // The request's bytes: the password characters masked, the padding kept.
    EXPECT_NE(text.find("hex=000011f40001************0000"), std::string::npos) << text;
    // Eight characters fill the field: sixteen asterisks, two for each byte, and no padding left
    // to show.
    EXPECT_NE(text.find("hex=000011f40001****************"), std::string::npos) << text;
    // The log also writes requests as hex, so each password is looked for as plain text and by the
    // hex of its first characters.
    for (const char* secret : {"Kx7q2w", "Zr9Pb4mY", "4b78377132", "5a7239"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    std::remove(log.c_str());
}

}  // namespace
}  // namespace simtest
