/*
 * Exercises the simulator's two-way talk sessions: the tone it sends to a client, what it hears
 * from one, and the faults that shape its sending. Talk() logs in and stores the session number in
 * session_; Talker makes encoded frames, Say() sends them and waits for the simulator's log line,
 * and Reading() turns the answer to a talk-tone command into named numbers. That wait has to come
 * before the question, because sound and questions travel on separate connections. session_ holds
 * just the latest login, so a test with two talks copies the first number before it calls Talk()
 * again.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "media/common/adpcm.h"
#include "media/common/bytes.h"
#include "media/common/frame.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "tests/sim/simfixture.h"
#include "tests/support/tone.h"
#include "tests/support/wait.h"

namespace simtest {
namespace {

// A 16-byte header and a 164-byte ADPCM block. Say() divides by this to count frames, so it must
// equal the size that TalkFrame() builds.
constexpr size_t kTalkFrameSize = 180;

// The block bytes stay zero until a caller encodes over them; tests that look at the header alone
// send the frame as it is.
std::vector<uint8_t> TalkFrame(uint8_t channel) {
    std::vector<uint8_t> f(media::kFrameHeaderSize + media::kAdpcmBlockSize, 0);
    media::FRAME_HEADER h;
    h.channel = channel;
    h.type = media::kFrameAudio;
    h.length = uint16_t(media::kAdpcmBlockSize);
    media::EncodeFrameHeader(h, f.data());
    return f;
}

// A talker: `blocks` talk frames of a sine (hz 0: silence), encoded as a
// talk engine would, its encoder state carried from block to block.
class Talker {
public:
    // A block holds 320 samples, two for each byte after its 4-byte header, so 25 blocks make one
    // second at 8000 samples a second.
    std::vector<uint8_t> Frames(double hz, double amplitude, size_t blocks) {
        std::vector<uint8_t> out;
        for (size_t b = 0; b < blocks; ++b) {
            // sample_ is where the last block stopped, so the sine runs on without a jump in phase
            // between blocks or between calls. A jump would spread the tone over other frequencies
            // and lower its measured strength.
            const auto pcm = testsupport::Sine(hz, amplitude, media::kAdpcmBlockSamples, 8000, sample_);
            sample_ += pcm.size();
            std::vector<uint8_t> f = TalkFrame(16);
            media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &state_, f.data() + media::kFrameHeaderSize);
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    }

private:
    uint64_t sample_ = 0;
    media::AdpcmState state_;
};

// The fields of a talk-tone answer.
std::map<std::string, double> Reading(const std::string& answer) {
    // "ok session=5 samples=8000" gives ok 1, session 5 and samples 8000; any other first word
    // gives ok 0. A field the answer lacks reads as 0 through operator[], so a check for 0 or a
    // small value cannot tell it from a real zero.
    std::map<std::string, double> r;
    std::istringstream in(answer);
    std::string w;
    in >> w;
    r["ok"] = w == "ok" ? 1 : 0;
    while (in >> w) {
        size_t eq = w.find('=');
        if (eq != std::string::npos) r[w.substr(0, eq)] = std::atof(w.c_str() + eq + 1);
    }
    return r;
}

double Amplitude(const std::vector<int16_t>& pcm, double hz) { return testsupport::ToneIn(pcm, 8000, hz).amplitude; }

class TalkTest : public SimTest {
protected:
    // A talk login; its session byte in session_.
    simnet::Fd Talk() {
        proto::LOGINREPLY login;
        simnet::Fd fd = LoginSession(port(), proto::kLoginTalk, "x", &login);
        // ASSERT returns without a value, so it cannot stand in a function that returns an Fd.
        // After a failed login the test runs on unless it checks the Fd itself.
        EXPECT_TRUE(fd.valid() && proto::LoginAccepted(login));
        session_ = std::to_string(login.session);
        return fd;
    }
    // Sends the frames and waits until the simulator has taken the last one.
    void Say(int fd, const std::vector<uint8_t>& frames, size_t* sent) {
        // A fatal check here ends Say() alone, not the test that called it.
        ASSERT_EQ(simnet::SendAll(fd, frames.data(), frames.size(), kWaitMs), simnet::Io::kOk);
        *sent += frames.size() / kTalkFrameSize;
        // Frames are numbered from 1 within each session, so *sent has to be that session's
        // running total: after two calls with 25 blocks each, the wait is for n=50. session_ must
        // still name the connection behind fd.
        ASSERT_NE(control().Wait("talk-frame session=" + session_ + " n=" + std::to_string(*sent)), "");
    }
    std::string session_;
};

TEST_F(TalkTest, TalkSessionSpeaksAndListens) {
    StartSim();
    simnet::Fd tcp = Talk();
    ASSERT_TRUE(tcp.valid());

    SocketSource source(tcp.get(), false, kWaitMs);
    media::FrameReader reader(source);
    auto frames = ReadFrames(reader, 25);
    ASSERT_EQ(frames.size(), 25u);
    std::vector<int16_t> heard;
    for (const auto& f : frames) {
        EXPECT_EQ(f.header.type, media::kFrameAudio);
        ASSERT_EQ(f.header.length, media::kAdpcmBlockSize);
        int16_t pcm[media::kAdpcmBlockSamples];
        // The decoder is given nothing from the block before, so each block has to decode on its
        // own.
        ASSERT_EQ(media::AdpcmDecodeBlock(f.payload.data(), f.payload.size(), pcm, media::kAdpcmBlockSamples),
                  media::kAdpcmBlockSamples);
        heard.insert(heard.end(), pcm, pcm + media::kAdpcmBlockSamples);
    }
    // The recorder's side: one second of a 440 Hz tone.
    EXPECT_GT(Amplitude(heard, 440), 6000);
    // A second frequency shows that the sound is a 440 Hz tone and not merely loud.
    EXPECT_LT(Amplitude(heard, 1000), 100);

    for (uint8_t channel : {uint8_t(16), uint8_t(255)}) {
        auto f = TalkFrame(channel);
        ASSERT_EQ(simnet::SendAll(tcp.get(), f.data(), f.size(), kWaitMs), simnet::Io::kOk);
    }
    // The head is the frame's first 14 bytes in hex: the start 55aaaa55, eight zero bytes, channel
    // 16 as 10 and type 3 as 03.
    EXPECT_NE(control().Wait("talk-frame session=" + session_ + " n=1 ch=16 type=3 len=164 head=55aaaa5500000000000000001003*"), "");
    EXPECT_NE(control().Wait("talk-frame session=" + session_ + " n=2 ch=255"), "");
    // Counted once both frames are logged and before the frame for channel 3, which is meant to
    // draw a violation.
    EXPECT_EQ(Count("violation"), 0u);

    auto bad = TalkFrame(3);
    ASSERT_EQ(simnet::SendAll(tcp.get(), bad.data(), bad.size(), kWaitMs), simnet::Io::kOk);
    EXPECT_NE(control().Wait("violation session=" + session_ + " what=talk-channel"), "");

    tcp.reset();
    EXPECT_NE(control().Wait("stream-stop session=" + session_ + " talk reason=client-closed"), "");
}

TEST_F(TalkTest, TalkToneHearsTheFrequencyTheTalkerSends) {
    StartSim();
    struct Case {
        double send_hz, amplitude, ask_hz;
        bool shows;
    };
    // Besides matching and foreign tones, the cases take a quiet tone, which must reach the same
    // strength as a loud one, silence, which must not read as a tone, and a question 20 Hz off.
    // Over one second 1000 and 1020 Hz differ by 20 whole cycles and cancel out, so even that near
    // neighbour must read close to nothing.
    const Case cases[] = {
        {1000, 8000, 1000, true}, {1000, 8000, 440, false}, {440, 8000, 440, true},
        {440, 8000, 1000, false}, {1000, 800, 1000, true},  {0, 0, 1000, false},
        {1000, 8000, 1020, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.send_hz) + " Hz asked at " + std::to_string(c.ask_hz));
        simnet::Fd tcp = Talk();
        Talker talker;
        size_t sent = 0;
        Say(tcp.get(), talker.Frames(c.send_hz, c.amplitude, 30), &sent);
        auto r = Reading(control().Command("talk-tone " + std::to_string(int(c.ask_hz)) + " session=" + session_));
        // Fatal and first, because on an error answer the absent fields would read 0 and meet the
        // small-value checks below.
        ASSERT_EQ(r["ok"], 1);
        EXPECT_EQ(r["session"], std::atof(session_.c_str()));
        // 30 blocks carry 9600 samples. The answer weighs the last 8000 of them, yet counts all 30
        // blocks.
        EXPECT_EQ(r["samples"], 8000);
        EXPECT_EQ(r["blocks"], 30);
        if (c.shows) {
            EXPECT_GT(r["strength"], 0.9);
            EXPECT_NEAR(r["amplitude"], c.amplitude, c.amplitude * 0.1);
        } else {
            EXPECT_LT(r["strength"], 0.01);
            EXPECT_LT(r["amplitude"], 80);
        }
    }
    EXPECT_EQ(Count("violation"), 0u);
}

TEST_F(TalkTest, TalkToneWeighsTheLastSecondOfTheSessionAsked) {
    StartSim();
    simnet::Fd a = Talk();
    // Copied now, since the second Talk() below overwrites session_. For the same reason Say() on
    // this connection has to be finished before that login.
    const std::string first = session_;
    Talker ta;
    size_t sent_a = 0;
    Say(a.get(), ta.Frames(1000, 8000, 25), &sent_a);
    Say(a.get(), ta.Frames(440, 8000, 25), &sent_a);
    // Only the last second counts: the earlier tone is gone.
    auto r = Reading(control().Command("talk-tone 1000 session=" + first));
    EXPECT_LT(r["strength"], 0.01);
    r = Reading(control().Command("talk-tone 440 session=" + first));
    EXPECT_GT(r["strength"], 0.9);
    // Half a second of each: both show alike, each weaker than a whole second of it.
    Say(a.get(), ta.Frames(1000, 8000, 12), &sent_a);
    // 12 blocks put 3840 samples of 1000 Hz in the window and leave 4160 of 440 Hz. Strength
    // follows the square of a tone's share: 0.48 squared is about 0.23 and 0.52 squared about
    // 0.27, both inside the limits.
    for (int hz : {1000, 440}) {
        r = Reading(control().Command("talk-tone " + std::to_string(hz) + " session=" + first));
        EXPECT_GT(r["strength"], 0.15) << hz;
        EXPECT_LT(r["strength"], 0.35) << hz;
    }

    simnet::Fd b = Talk();
    // With equal numbers, the questions below could not tell the two sessions apart.
    ASSERT_NE(session_, first);
    Talker tb;
    size_t sent_b = 0;
    Say(b.get(), tb.Frames(2000, 4000, 25), &sent_b);
    // Without a session the last talk session begun is asked.
    r = Reading(control().Command("talk-tone 2000"));
    EXPECT_EQ(r["session"], std::atof(session_.c_str()));
    EXPECT_GT(r["strength"], 0.9);
    r = Reading(control().Command("talk-tone 2000 session=" + first));
    EXPECT_LT(r["strength"], 0.01);

    // A missing, non-numeric or zero frequency, an empty session and an unknown option all get the
    // usage line; a well-formed question about a session that is not there gets its own error.
    const std::pair<const char*, const char*> refused[] = {
        {"talk-tone", "err talk-tone HZ [session=S]"},
        {"talk-tone x", "err talk-tone HZ [session=S]"},
        {"talk-tone 0", "err talk-tone HZ [session=S]"},
        {"talk-tone 1000 session=", "err talk-tone HZ [session=S]"},
        {"talk-tone 1000 channel=2", "err talk-tone HZ [session=S]"},
        {"talk-tone 1000 session=250", "err no talk session"},
    };
    for (const auto& c : refused) EXPECT_EQ(control().Command(c.first), c.second) << c.first;
}

TEST_F(TalkTest, TalkToneAnswersBeforeAnySoundAndNoSessionGivesAnError) {
    StartSim();
    EXPECT_EQ(control().Command("talk-tone 1000"), "err no talk session");
    simnet::Fd tcp = Talk();
    // Waits until the simulator reports the talk as begun, so that the question cannot overtake it
    // and get the error above.
    ASSERT_NE(control().Wait("stream-start session=" + session_ + " talk"), "");
    auto r = Reading(control().Command("talk-tone 1000"));
    EXPECT_EQ(r["ok"], 1);
    EXPECT_EQ(r["samples"], 0);
    EXPECT_EQ(r["blocks"], 0);
    // An age of -1 stands for no sound yet, as 0 could mean sound that has just come.
    EXPECT_EQ(r["age"], -1);
    EXPECT_EQ(r["strength"], 0);
}

TEST_F(TalkTest, EveryBlockIsHeardWhateverItsLength) {
    StartSim();
    simnet::Fd tcp = Talk();
    // One frame announcing 60000 bytes: a block of 119992 samples of 1 kHz.
    const auto pcm = testsupport::Sine(1000, 8000, 119992, 8000);
    std::vector<uint8_t> f(16 + 60000, 0);
    media::FRAME_HEADER h;
    h.channel = 16;
    h.type = media::kFrameAudio;
    h.length = 60000;
    media::EncodeFrameHeader(h, f.data());
    media::AdpcmState state;
    // The 4-byte block header leaves 59996 bytes of two samples each, which is 119992 samples.
    ASSERT_EQ(media::AdpcmEncodeBlock(pcm.data(), pcm.size(), &state, f.data() + 16), 60000u);
    ASSERT_EQ(simnet::SendAll(tcp.get(), f.data(), f.size(), kWaitMs), simnet::Io::kOk);
    // The length is reported as a violation, but the block is still decoded: the answer below
    // covers the last 8000 of its samples.
    EXPECT_NE(control().Wait("violation session=" + session_ + " what=talk-length got=60000"), "");
    auto r = Reading(control().Command("talk-tone 1000"));
    EXPECT_EQ(r["samples"], 8000);
    EXPECT_EQ(r["blocks"], 1);
    EXPECT_GT(r["strength"], 0.9);
    // The session goes on with the next frame.
    Talker t;
    // Starts at 1 because the large frame already took n=1 in this session.
    size_t sent = 1;
    Say(tcp.get(), t.Frames(440, 8000, 1), &sent);
    // A frame shorter than a block header carries no sound.
    auto tiny = TalkFrame(16);
    // The announced length and the bytes sent shrink together, so the stream stays in step.
    media::PutU16BE(tiny.data() + 14, 3);
    tiny.resize(16 + 3);
    ASSERT_EQ(simnet::SendAll(tcp.get(), tiny.data(), tiny.size(), kWaitMs), simnet::Io::kOk);
    // Without this wait the count below could be taken before the tiny frame arrived, and would
    // prove nothing about it.
    ASSERT_NE(control().Wait("talk-frame session=" + session_ + " n=3 ch=16 type=3 len=3"), "");
    EXPECT_EQ(Reading(control().Command("talk-tone 1000"))["blocks"], 2);
}

// Reads the recorder's talk bytes until n came, the connection ended or
// kWaitMs passed without a byte.
std::vector<uint8_t> Receive(int fd, size_t n, bool* closed) {
    // Sized for n, then cut to what arrived. A timeout also returns fewer bytes but leaves *closed
    // false, so callers check the size as well.
    std::vector<uint8_t> got(n);
    size_t have = 0;
    simnet::Io r = simnet::RecvExact(fd, got.data(), n, kWaitMs, &have);
    *closed = r == simnet::Io::kClosed;
    got.resize(have);
    return got;
}

// Reads 16 bytes without a length check, so callers first assert how much they received. It looks
// at the start, type and length, not at the channel or the sound.
bool IsToneFrame(const uint8_t* f) {
    return f[0] == 0x55 && f[1] == 0xAA && f[2] == 0xAA && f[3] == 0x55 && f[13] == 3 &&
           media::GetU16BE(f + 14) == 164;
}

TEST_F(TalkTest, TalkFaultsShapeTheRecordersSound) {
    // Each fault is set before its Talk(), as it acts on the session begun next. No block clears
    // its fault, so each relies on the one before being used up by its own session.
    StartSim();
    auto quiet = [](int fd) {
        // With a zero timeout, kTimeout means open but nothing to read. A byte or a close gives
        // another result, so this proves both silence and a live connection.
        return testsupport::HoldsFor(600, [fd] {
            uint8_t b;
            size_t got = 0;
            return simnet::RecvSome(fd, &b, 1, 0, &got) == simnet::Io::kTimeout;
        });
    };
    // Counts from 0, so it fits a session on which nothing has been sent yet, and it must be the
    // one session_ names.
    auto talker_still_heard = [&](int fd) {
        Talker t;
        size_t sent = 0;
        Say(fd, t.Frames(1000, 8000, 1), &sent);
    };

    {
        SCOPED_TRACE("talk.silent");
        ASSERT_EQ(control().Command("fault talk.silent"), "ok");
        simnet::Fd tcp = Talk();
        EXPECT_NE(control().Wait("fault talk.silent session=" + session_), "");
        EXPECT_TRUE(quiet(tcp.get()));
        talker_still_heard(tcp.get());
        // Checked after the talker's frame was logged, by which time a start line would have been
        // written.
        EXPECT_EQ(Count("stream-start session=" + session_), 0u);
    }
    {
        SCOPED_TRACE("talk.stop-after=5");
        ASSERT_EQ(control().Command("fault talk.stop-after=5"), "ok");
        simnet::Fd tcp = Talk();
        bool closed = false;
        auto got = Receive(tcp.get(), 5 * kTalkFrameSize, &closed);
        ASSERT_EQ(got.size(), 5 * kTalkFrameSize);
        for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(IsToneFrame(&got[i * kTalkFrameSize])) << i;
        EXPECT_NE(control().Wait("stream-stop session=" + session_ + " talk reason=source-end frames=5"), "");
        EXPECT_TRUE(quiet(tcp.get()));
        talker_still_heard(tcp.get());
    }
    {
        SCOPED_TRACE("talk.close-after=3");
        ASSERT_EQ(control().Command("fault talk.close-after=3"), "ok");
        simnet::Fd tcp = Talk();
        bool closed = false;
        // Asks for more than will come, so that the read ends at the close. 3 whole frames and
        // half of a fourth make 630 of the 720 bytes.
        auto got = Receive(tcp.get(), 4 * kTalkFrameSize, &closed);
        EXPECT_TRUE(closed);
        ASSERT_EQ(got.size(), 3 * kTalkFrameSize + kTalkFrameSize / 2);
        for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(IsToneFrame(&got[i * kTalkFrameSize])) << i;
        EXPECT_NE(control().Wait("stream-stop session=" + session_ + " talk reason=fault-close frames=3"), "");
    }
    {
        SCOPED_TRACE("talk.oversize=2");
        ASSERT_EQ(control().Command("fault talk.oversize=2"), "ok");
        simnet::Fd tcp = Talk();
        bool closed = false;
        const size_t big = 16 + 60000;
        // Two normal frames, one of 60016 bytes and five more normal ones: 61276 bytes in one
        // read, so the oversized frame's place is known exactly.
        auto got = Receive(tcp.get(), 2 * kTalkFrameSize + big + 5 * kTalkFrameSize, &closed);
        ASSERT_EQ(got.size(), 2 * kTalkFrameSize + big + 5 * kTalkFrameSize);
        EXPECT_TRUE(IsToneFrame(&got[0]));
        EXPECT_TRUE(IsToneFrame(&got[kTalkFrameSize]));
        const uint8_t* o = &got[2 * kTalkFrameSize];
        EXPECT_EQ(media::GetU32BE(o), 0x55AAAA55u);
        EXPECT_EQ(o[13], 3);
        EXPECT_EQ(media::GetU16BE(o + 14), 60000);
        // Its bytes hold no frame start for a reader to resume at.
        for (size_t i = 16; i + 4 <= big; ++i) ASSERT_NE(media::GetU32BE(o + i), 0x55AAAA55u) << i;
        // The tone has to go on after the oversized frame. Five blocks are 1600 samples, in which
        // 440 Hz makes 88 whole cycles, enough to measure its amplitude.
        std::vector<int16_t> heard;
        for (size_t i = 0; i < 5; ++i) {
            const uint8_t* f = o + big + i * kTalkFrameSize;
            ASSERT_TRUE(IsToneFrame(f)) << i;
            int16_t pcm[media::kAdpcmBlockSamples];
            media::AdpcmDecodeBlock(f + 16, 164, pcm, media::kAdpcmBlockSamples);
            heard.insert(heard.end(), pcm, pcm + media::kAdpcmBlockSamples);
        }
        EXPECT_GT(Amplitude(heard, 440), 6000);
        // One oversized frame only.
        auto more = Receive(tcp.get(), 25 * kTalkFrameSize, &closed);
        ASSERT_EQ(more.size(), 25 * kTalkFrameSize);
        for (size_t i = 0; i < 25; ++i) EXPECT_TRUE(IsToneFrame(&more[i * kTalkFrameSize])) << i;
    }
    const std::pair<const char*, const char*> refused[] = {
        {"fault talk.stop-after", "err fault talk.stop-after needs =VALUE"},
        {"fault talk.close-after=x", "err fault value must be a number: x"},
        {"fault talk.loud", "err unknown fault talk.loud"},
    };
    // The whole answer is compared, so a change of wording in the simulator has to be made here
    // too.
    for (const auto& c : refused) EXPECT_EQ(control().Command(c.first), c.second) << c.first;
    EXPECT_EQ(Count("violation"), 0u);
}

// The administrator's reports switch says which talk sessions were still open
// when it came, from the connections' own state: a close the client made
// before it counts, however late the talk's own thread notices it.
TEST_F(TalkTest, TheReportsSwitchCountsTheTalksTheClientHadNotClosed) {
    StartSim();
    proto::LOGINREPLY admin;
    simnet::Fd fd = LoginSession(port(), proto::kLoginAdmin, "x", &admin);
    ASSERT_TRUE(fd.valid());
    simnet::Fd talk = Talk();
    ASSERT_TRUE(talk.valid());
    uint8_t command[4];
    proto::EncodeBareCommand(proto::kCmdReportsOn, command);
    ASSERT_EQ(simnet::SendAll(fd.get(), command, 4, kWaitMs), simnet::Io::kOk);
    EXPECT_NE(control().Wait("reports on talks-open=1"), "");
    talk.reset();
    // Taken before the command is sent, so the wait below considers only lines logged from here on
    // and cannot miss a quick answer.
    const size_t mark = control().Mark();
    proto::EncodeBareCommand(proto::kCmdReportsOff, command);
    ASSERT_EQ(simnet::SendAll(fd.get(), command, 4, kWaitMs), simnet::Io::kOk);
    EXPECT_NE(control().Wait("reports off talks-open=0", kWaitMs, mark), "");
}

}  // namespace
}  // namespace simtest
