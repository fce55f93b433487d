// The audio engine's portable parts: the receiver's ring and thread over
// loopback sockets, the request/response source against a peer that answers
// as a recorder would, the reading of frames into 2048-byte samples, the
// walks of jump and seek to time, the command table and the notice gate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "media/common/bytes.h"
#include "media/ostrel/audiostream.h"
#include "media/ostrel/commands.h"
#include "media/ostrel/noticegate.h"
#include "media/ostrel/receiver.h"
#include "media/ostrel/request.h"
#include "media/ostrel/ring.h"
#include "tests/ostrel/stream_fixture.h"
#include "tests/support/loopbackpair.h"

using namespace ostrel;
using namespace ostreltest;
using loopback::Fd;
using loopback::TcpPair;

namespace {

// Byte i is i * 7 + i / 251, cut to eight bits. The product alone repeats after 256 bytes; the
// quotient shifts each repeat, so byte 0 is 0 while byte 256 is 1. A run of 256 bytes lost or
// doubled on the way therefore shows up when the result is compared.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

// A memory stream with the host's seek, counting what was asked.
class MemoryStream : public media::StreamAccess {
public:
    // max_chunk caps what a single Read gives, whatever was asked for, so a test can force the
    // reader under test to put headers and payloads together from short reads.
    explicit MemoryStream(std::vector<uint8_t> bytes, size_t max_chunk = SIZE_MAX)
        : bytes_(std::move(bytes)), max_chunk_(max_chunk) {}
    size_t Read(uint8_t* dst, size_t n) override {
        // pos_ never passes the end, because Seek clamps it, so the subtraction cannot wrap. At
        // the end take is 0 and the read returns 0, which is how callers learn that the stream is
        // over.
        size_t take = std::min({n, max_chunk_, bytes_.size() - pos_});
        if (take) std::memcpy(dst, bytes_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    void Seek(uint64_t p) override {
        // The log keeps the position as it was asked for, before the clamp, so a test sees what
        // the walk requested and not where the stream ended up.
        seeks.push_back(p);
        pos_ = std::min<size_t>(p, bytes_.size());
    }
    std::vector<uint64_t> seeks;

private:
    std::vector<uint8_t> bytes_;
    size_t max_chunk_;
    size_t pos_ = 0;
};

// Counts how often an AudioStream reported the end of its data. Note has the shape of the stream's
// callback, and the Ends object travels through it as the untyped context pointer.
struct Ends {
    int count = 0;
    static void Note(void* self) { ++static_cast<Ends*>(self)->count; }
};

// A recording sink that appends to a vector of the test. The stream owns the sink, but the vector
// is only borrowed: it must live for as long as frames can still be written, and the test reads it
// after StopRecording.
class Collect : public media::ClipSink {
public:
    explicit Collect(std::vector<uint8_t>* out) : out_(out) {}
    void Write(const uint8_t* data, size_t n) override { out_->insert(out_->end(), data, data + n); }

private:
    std::vector<uint8_t>* out_;
};

}  // namespace

// ---- the ring ------------------------------------------------------------

TEST(OstrelRing, StatusFollowsTheThresholdAndAStopIsFinal) {
    // The threshold is exclusive: 128 bytes still count as waiting and 129 are the first that
    // flow. The last row puts in 65536 bytes with a single append, which must be taken whole.
    struct Case {
        size_t append;
        int status;
    } cases[] = {{0, ReceiveRing::kWaiting}, {128, ReceiveRing::kWaiting}, {129, ReceiveRing::kFlowing},
                 {65536, ReceiveRing::kFlowing}};
    for (const Case& c : cases) {
        ReceiveRing ring;
        std::vector<uint8_t> bytes = Pattern(c.append);
        EXPECT_TRUE(ring.Append(bytes.data(), bytes.size()));
        EXPECT_EQ(c.status, ring.status()) << c.append;
        EXPECT_EQ(c.append, ring.count());
        uint8_t one = 1;
        // This byte goes in after the status and the count were checked, since it changes both:
        // with 128 bytes held it would lift the ring over the threshold. It is refused only where
        // the ring is already full.
        EXPECT_EQ(c.append < ReceiveRing::kCapacity, ring.Append(&one, 1)) << "room left after " << c.append;
        ring.Stop();
        EXPECT_EQ(ReceiveRing::kStopped, ring.status());
        // A stopped ring refuses bytes even with room left, as in the row that holds a single
        // byte, and the refused append must not bring the status back to waiting or flowing.
        EXPECT_FALSE(ring.Append(&one, 1));
        EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    }
    EXPECT_EQ(65407u, ReceiveRing::kPauseAbove);
}

TEST(OstrelRing, ReadsTakeFromTheFrontAndAStoppedRingGivesUpItsRest) {
    // The two arguments bound how long a read below the threshold waits. They are tiny here
    // because the test lets such waits run out.
    ReceiveRing ring(1, 3);
    std::vector<uint8_t> bytes = Pattern(300);
    ring.Append(bytes.data(), bytes.size());
    uint8_t buf[200];
    // 300 bytes are above the threshold, so this read returns without waiting. It leaves 100,
    // which puts the next read below the threshold.
    ASSERT_EQ(200u, ring.Read(buf, sizeof buf));
    EXPECT_EQ(0, std::memcmp(buf, bytes.data(), 200));
    // Below the threshold the read waits its steps, then takes what there is.
    ASSERT_EQ(100u, ring.Read(buf, sizeof buf));
    EXPECT_EQ(0, std::memcmp(buf, bytes.data() + 200, 100));
    // With nothing left, a read that has waited in vain gives 0 and does not block for good.
    EXPECT_EQ(0u, ring.Read(buf, sizeof buf));

    ring.Append(bytes.data(), 50);
    // The stop lifts the threshold for reading: the 50 bytes are handed out although they are
    // fewer than 129, and only then do reads give 0.
    ring.Stop();
    EXPECT_EQ(50u, ring.Read(buf, sizeof buf));
    EXPECT_EQ(0u, ring.Read(buf, sizeof buf));
}

TEST(OstrelRing, AReaderWaitingBelowTheThresholdWakesWhenEnoughArrives) {
    ReceiveRing ring(100, 50);
    std::vector<uint8_t> bytes = Pattern(129);
    ring.Append(bytes.data(), 10);
    // 10 + 119 = 129, the smallest amount that flows. The outcome is the same whether the feeder
    // runs before or during the read: a result of 10 would mean that the read had not waited for
    // the rest.
    std::thread feeder([&] { ring.Append(bytes.data() + 10, 119); });
    uint8_t buf[512];
    size_t n = ring.Read(buf, sizeof buf);
    // Joined before the assertion: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    feeder.join();
    ASSERT_EQ(129u, n);
    EXPECT_EQ(0, std::memcmp(buf, bytes.data(), 129));
}

TEST(OstrelRing, NoWaitEndsAWaitingReadAndLetsLaterReadsPassWhileTheRingGoesOn) {
    ReceiveRing ring(100, 1000000);  // without the mark the read would outlast the test
    std::atomic<bool> done{false};
    // Starts at a value the read cannot rightly give, so the 0 checked below must have come from
    // the read itself. It needs no lock, because the test looks at it only after the join.
    size_t got = 99;
    std::thread reader([&] {
        uint8_t buf[16];
        got = ring.Read(buf, sizeof buf);
        done = true;
    });
    // The mark may be set before the reader has begun to wait or while it is waiting; the read has
    // to return in both orders.
    ring.SetNoWait(true);
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(0u, got);
    uint8_t b[4] = {1, 2, 3, 4}, out[8];
    ASSERT_TRUE(ring.Append(b, 4));
    // Four bytes are far below the threshold, yet the read takes them at once while the mark is
    // set. The status stays at waiting, which shows that the mark is something other than a stop.
    EXPECT_EQ(4u, ring.Read(out, sizeof out));
    EXPECT_EQ(ReceiveRing::kWaiting, ring.status());
    ring.SetNoWait(false);
    ring.Append(b, 4);
    // With the mark taken back, four bytes alone would make the read wait again; the stop is what
    // lets it return promptly with them.
    ring.Stop();
    EXPECT_EQ(4u, ring.Read(out, sizeof out));
}

// ---- the receiver --------------------------------------------------------

TEST(OstrelReceiver, OpensOnMoreThan128BytesAndFailsOnSilenceOrFewer) {
    struct Case {
        size_t send;
        bool close_after;
        bool starts;
    } cases[] = {{129, false, true}, {4000, false, true}, {128, false, false}, {0, false, false},
                 {100, true, false}};
    // Each case has its own sockets, ring and receiver, since a stopped ring cannot be used again.
    // The ring is declared before the receiver, which refers to it, so the receiver is destroyed
    // first.
    for (const Case& c : cases) {
        Fd recorder, player;
        TcpPair(&recorder, &player);
        ReceiveRing ring;
        Receiver receiver(ring, player.get(), 10);
        receiver.Start();
        std::vector<uint8_t> bytes = Pattern(c.send);
        ASSERT_TRUE(SendAll(recorder.get(), bytes.data(), bytes.size()));
        // Closing after 100 bytes covers a peer that goes away below the threshold: the stream
        // must count as not started, although some data did arrive.
        if (c.close_after) recorder.reset();
        EXPECT_EQ(c.starts, WaitForStreamStart(ring, 10, 31)) << c.send;
        // Stopped in the failing cases too, so the receiver is finished before the sockets go out
        // of scope. The ring must then read as stopped, whether or not the stream ever started.
        receiver.Stop();
        EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    }
}

TEST(OstrelReceiver, CarriesAStreamLargerThanTheRingByteForByteAndEndsWhenThePeerCloses) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    ReceiveRing ring(10, 500);
    Receiver receiver(ring, player.get(), 10);
    receiver.Start();
    const std::vector<uint8_t> bytes = Pattern(200000);
    // The 200000 bytes are more than the ring and may be more than the socket buffers hold, so a
    // send on the test's own thread could block before anything was read. The close after the last
    // byte is what ends the stream for the receiver.
    std::thread sender([&] {
        SendAll(recorder.get(), bytes.data(), bytes.size());
        recorder.reset();
    });
    // The receiver pauses while the ring is nearly full, so the ring never overflows.
    ASSERT_TRUE(WaitForStreamStart(ring, 100, 50));
    std::vector<uint8_t> got;
    uint8_t buf[777];
    // Read gives 0 when a stopped ring is empty, but also when a wait runs out. The status check
    // after the loop tells the two apart: only a close seen by the receiver leaves the ring
    // stopped.
    for (size_t n; (n = ring.Read(buf, sizeof buf)) > 0;) {
        EXPECT_LE(ring.count(), ReceiveRing::kCapacity);
        got.insert(got.end(), buf, buf + n);
    }
    sender.join();
    EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    // Compared as a whole for content and order; on a mismatch the message gives the number of
    // bytes that arrived.
    EXPECT_TRUE(got == bytes) << got.size();
}

TEST(OstrelReceiver, AStopWhileThePeerIsSilentIsJoinedAndTheSocketStaysOpen) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    ReceiveRing ring;
    {
        // The inner scope runs the receiver's destructor as well, after the explicit Stop. Neither
        // of them may close the socket, and the destructor has to cope with a receiver that was
        // already stopped.
        Receiver receiver(ring, player.get(), 50);
        receiver.Start();
        receiver.Stop();
    }
    EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    // The socket is the caller's: still usable.
    uint8_t b = 9;
    ASSERT_TRUE(SendAll(recorder.get(), &b, 1));
    uint8_t got = 0;
    // This also shows that the receiving thread is gone: one that still ran could take the byte
    // before this call does.
    EXPECT_TRUE(RecvExact(player.get(), &got, 1, 5000));
    EXPECT_EQ(9, got);
}

// ---- request and response ------------------------------------------------

TEST(OstrelRequest, RecordBytes) {
    // A request is 12 bytes: two zeros, the command in big-endian order at offset 2, four zeros,
    // and the argument in big-endian order at offset 8. A length of 128 thus ends in 0x80.
    struct Case {
        uint16_t command;
        uint32_t argument;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {CMD_READ_DATA, 128, {0, 0, 0x10, 0x70, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {CMD_SEEK_DATA, 0x12345678, {0, 0, 0x10, 0x71, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        uint8_t out[kDataRequestSize];
        EncodeDataRequest(c.command, c.argument, out);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + sizeof out));
    }
    // The second array holds the same byte pairs in swapped order, so a check that looked for
    // 0x1074 anywhere in the four bytes would accept it wrongly.
    const uint8_t ack[4] = {0, 0, 0x10, 0x74}, other[4] = {0x10, 0x74, 0, 0};
    EXPECT_TRUE(IsSeekAck(ack));
    EXPECT_FALSE(IsSeekAck(other));
}

namespace {

// The recorder's side of request/response: answers reads from bytes and
// seeks with an acknowledgement, logging every request; stops answering
// (but stays connected) after `answers` requests.
struct Answerer {
    std::vector<uint8_t> bytes;
    // Written by the serving thread without a lock. The tests read it only after they have joined
    // that thread.
    std::vector<std::pair<uint16_t, uint32_t>> log;
    size_t answers = SIZE_MAX;
    size_t pos = 0;
    void Serve(int fd) {
        uint8_t req[kDataRequestSize];
        // Closing the other end makes this receive fail, which ends the loop. Tests close their
        // socket before the join for that reason; otherwise the join would last until the receive
        // gives up after 5000 ms.
        while (RecvExact(fd, req, sizeof req, 5000)) {
            const uint16_t cmd = media::GetU16BE(req + 2);
            const uint32_t arg = media::GetU32BE(req + 8);
            log.emplace_back(cmd, arg);
            // The request is already in the log here, so the count includes it. With answers = 2
            // the third request makes the size 3 and is logged but left without a reply.
            if (log.size() > answers) continue;
            if (cmd == CMD_SEEK_DATA) {
                // A position past the data is clamped and answered with 0x75 in place of 0x74,
                // which the source must not take for an acknowledgement. With 1000 bytes, a seek
                // to 900 is acknowledged and one to 5000 is not.
                pos = std::min<size_t>(arg, bytes.size());
                const uint8_t ack[4] = {0, 0, 0x10, uint8_t(arg < bytes.size() ? 0x74 : 0x75)};
                SendAll(fd, ack, 4);
            } else {
                // The reply always has the length asked for, filled up with zeros behind the data,
                // so a read near the end does not leave the source waiting for missing bytes.
                std::vector<uint8_t> out(arg, 0);
                for (size_t i = 0; i < arg && pos < bytes.size(); ++i) out[i] = bytes[pos++];
                SendAll(fd, out.data(), out.size());
            }
        }
    }
};

}  // namespace

TEST(OstrelRequest, ReadsAskInPiecesOf128AndSeeksWaitForTheAcknowledgement) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    Answerer peer;
    peer.bytes = Pattern(1000);
    std::thread serve([&] { peer.Serve(recorder.get()); });
    {
        RequestSource source(player.get(), 5000);
        std::vector<uint8_t> got(300);
        // 300 bytes go out as requests for 128, 128 and 44; the last one asks for just the rest,
        // as the log shows below.
        ASSERT_EQ(300u, source.Read(got.data(), got.size()));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), peer.bytes.begin()));
        source.Seek(900);
        EXPECT_TRUE(source.last_seek_acknowledged());
        ASSERT_EQ(100u, source.Read(got.data(), 100));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, peer.bytes.begin() + 900));
        source.Seek(5000);
        EXPECT_FALSE(source.last_seek_acknowledged());
        player.reset();
    }
    serve.join();
    // The exact list also rules out reading ahead: a request beyond what the caller asked for
    // would appear here as an extra entry.
    const std::vector<std::pair<uint16_t, uint32_t>> want = {
        {CMD_READ_DATA, 128}, {CMD_READ_DATA, 128}, {CMD_READ_DATA, 44}, {CMD_SEEK_DATA, 900},
        {CMD_READ_DATA, 100}, {CMD_SEEK_DATA, 5000}};
    EXPECT_EQ(want, peer.log);
}

TEST(OstrelRequest, APeerThatStopsAnsweringEndsTheReadAfterTheWait) {
    Fd recorder, player;
    TcpPair(&recorder, &player);
    Answerer peer;
    peer.bytes = Pattern(1000);
    peer.answers = 2;
    std::thread serve([&] { peer.Serve(recorder.get()); });
    RequestSource source(player.get(), 50);
    // 600 bytes would need five requests. Two answers bring 2 * 128 = 256, and the read must give
    // those back when the third runs into the 50 ms wait, not drop them.
    std::vector<uint8_t> got(600);
    // Two pieces come; the third request stays unanswered.
    EXPECT_EQ(256u, source.Read(got.data(), got.size()));
    player.reset();
    serve.join();
}

// ---- reading frames into samples -----------------------------------------

TEST(OstrelAudioStream, DecodesAudioBlocksAndSkipsOtherFramesOversizeFramesAndOverlongBlocks) {
    // One coder state runs through the three blocks, so each continues the tone where the one
    // before it stopped: 320 samples, which decode to 640 bytes of 16-bit sound.
    media::AdpcmState st;
    std::vector<uint8_t> a1 = ToneBlock(440, 0, &st), a2 = ToneBlock(440, 320, &st), a3 = ToneBlock(440, 640, &st);
    std::vector<uint8_t> s;
    AddFrame(&s, media::kFrameKey, 100, std::vector<uint8_t>(500, 0x11));
    AddFrame(&s, media::kFrameAudio, 101, a1);
    AddFrame(&s, media::kFrameAudio, 102, std::vector<uint8_t>(60000, 0x22));  // above the frame buffer
    AddFrame(&s, media::kFrameAudio, 103, a2);
    AddFrame(&s, media::kFrameAudio, 104, std::vector<uint8_t>(1100, 0x33));   // 4384 bytes of PCM
    // A block opens with 4 bytes that give no sound, and each further byte gives 4 bytes of PCM:
    // (516 - 4) * 4 = 2048 just fits into a sample, while (1100 - 4) * 4 = 4384 does not.
    AddFrame(&s, media::kFrameAudio, 105, std::vector<uint8_t>(516, 0x44));   // exactly 2048 bytes
    AddFrame(&s, media::kFrameVideo1, 106, std::vector<uint8_t>(40, 0x55));
    AddFrame(&s, media::kFrameAudio, 107, a3);
    // The second pass hands out at most 7 bytes per read, less than a frame header, so every
    // header and payload has to be collected over several reads with the same result.
    for (size_t chunk : {size_t(SIZE_MAX), size_t(7)}) {
        MemoryStream ms(s, chunk);
        Ends ends;
        AudioStream stream(ms, &Ends::Note, &ends);
        std::vector<uint8_t> out(AudioStream::kSampleSize, 0xEE);
        ASSERT_EQ(640u, stream.NextSample(out.data(), out.size()));
        EXPECT_EQ(DecodedBytes(a1), std::vector<uint8_t>(out.begin(), out.begin() + 640));
        EXPECT_EQ(101u, stream.CurrentTime());
        ASSERT_EQ(640u, stream.NextSample(out.data(), out.size()));
        EXPECT_EQ(DecodedBytes(a2), std::vector<uint8_t>(out.begin(), out.begin() + 640));
        EXPECT_EQ(103u, stream.CurrentTime());
        ASSERT_EQ(2048u, stream.NextSample(out.data(), out.size()));
        EXPECT_EQ(DecodedBytes(std::vector<uint8_t>(516, 0x44)), out);
        ASSERT_EQ(640u, stream.NextSample(out.data(), out.size()));
        EXPECT_EQ(DecodedBytes(a3), std::vector<uint8_t>(out.begin(), out.begin() + 640));
        // The times of the four samples are 101, 103, 105 and 107. The frames in between are
        // passed over within a single call, and none of them may be reported as the end of the
        // stream.
        EXPECT_EQ(107u, stream.CurrentTime());
        EXPECT_EQ(0, ends.count);
        EXPECT_EQ(0u, stream.NextSample(out.data(), out.size()));
        EXPECT_EQ(0u, stream.NextSample(out.data(), out.size()));
        // Each call made at the end reports it again, so a host keeps hearing of it; it is not a
        // signal that comes once.
        EXPECT_EQ(2, ends.count);
    }
}

TEST(OstrelAudioStream, RecordingAppendsEveryFrameReadByteForByteWithoutAFileHeader) {
    media::AdpcmState st;
    std::vector<uint8_t> s;
    AddFrame(&s, media::kFrameAudio, 1, ToneBlock(1000, 0, &st));
    // first and second mark the stretch that the recording must hold: from behind frame 1 to the
    // end of frame 4.
    const size_t first = s.size();
    AddFrame(&s, media::kFrameKey, 2, std::vector<uint8_t>(300, 0x11));
    AddFrame(&s, media::kFrameAudio, 3, std::vector<uint8_t>(3000, 0x22));  // skipped, still recorded
    AddFrame(&s, media::kFrameAudio, 4, ToneBlock(1000, 320, &st));
    const size_t second = s.size();
    AddFrame(&s, media::kFrameAudio, 5, ToneBlock(1000, 640, &st));
    MemoryStream ms(s);
    AudioStream stream(ms, nullptr, nullptr);
    uint8_t out[2048];
    ASSERT_EQ(640u, stream.NextSample(out, sizeof out));
    std::vector<uint8_t> clip;
    stream.StartRecording(std::make_unique<Collect>(&clip));
    // This one call passes the key frame and the audio frame that is too long before it returns
    // frame 4, so all three must reach the sink.
    ASSERT_EQ(640u, stream.NextSample(out, sizeof out));
    stream.StopRecording();
    // Frame 5 is read after the recording has stopped; if it still got to the sink, the clip would
    // run past second.
    ASSERT_EQ(640u, stream.NextSample(out, sizeof out));
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + long(first), s.begin() + long(second)), clip);
}

// ---- jump and seek to time -----------------------------------------------

namespace {

struct Laid {
    std::vector<uint8_t> bytes;
    std::vector<size_t> at;  // position of each frame
};

// Key frames every third frame at times 10, 13, 16, ...; audio between;
// damage (no magic) before frame 6.
Laid Layout() {
    Laid l;
    media::AdpcmState st;
    for (uint32_t i = 0; i < 12; ++i) {
        // The damage begins like the magic with 0x55 0xAA and then breaks off, so the search must
        // go on after a partial match.
        if (i == 6) l.bytes.insert(l.bytes.end(), {1, 2, 3, 0x55, 0xAA, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        // Noted after the damage has been inserted, so at[6] is the start of frame 6 itself and
        // at[6] - 10 lies within the damage.
        l.at.push_back(l.bytes.size());
        if (i % 3 == 0)
            AddFrame(&l.bytes, media::kFrameKey, 10 + i, std::vector<uint8_t>(200 + i, uint8_t(i)));
        else
            AddFrame(&l.bytes, media::kFrameAudio, 10 + i, ToneBlock(500, 320 * i, &st));
    }
    return l;
}

}  // namespace

TEST(OstrelWalk, JumpContinuesAtTheFirstKeyFrameAtOrAfterThePosition) {
    const Laid l = Layout();
    struct Case {
        uint64_t from;
        bool found;
        uint32_t time;
    } cases[] = {
        {0, true, 10},
        {l.at[0] + 1, true, 13},      // inside a frame: resynchronised on the next magic
        {l.at[1], true, 13},          // an audio frame: skipped by its length
        {l.at[3], true, 13},
        {l.at[4], true, 16},          // across the damage
        {l.at[6] - 10, true, 16},     // in the damage, on a false start of the magic
        {l.at[10], false, 0},         // no key frame after it
        {l.bytes.size() + 5, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh stream and reader for each case, so no buffered bytes or position carry over
        // from the walk before.
        MemoryStream ms(l.bytes);
        media::FrameReader reader(ms);
        media::FRAME_HEADER h;
        ASSERT_EQ(c.found, WalkToKeyFrame(ms, reader, c.from, 0, &h)) << c.from;
        if (!c.found) continue;
        EXPECT_EQ(c.time, h.time);
        // The reader delivers the key frame next, whole.
        media::FRAME_HEADER next;
        uint8_t payload[2048];
        ASSERT_EQ(media::FrameReader::kFrame, reader.Next(&next, nullptr, payload, sizeof payload));
        EXPECT_EQ(c.time, next.time);
        EXPECT_EQ(0, next.type);
        // Layout fills the payload of key frame i with the value i and gives it the time 10 + i,
        // so the first byte proves that payload and header belong to the same frame.
        EXPECT_EQ(uint8_t(c.time - 10), payload[0]);
    }
}

TEST(OstrelWalk, SeekToTimeStopsAtTheFirstKeyFrameAtOrAfterTheTargetNeverBefore) {
    const Laid l = Layout();
    struct Case {
        uint32_t target;
        bool found;
        uint32_t time;
    } cases[] = {{0, true, 10}, {10, true, 10}, {11, true, 13}, {13, true, 13},
                 {14, true, 16}, {19, true, 19}, {20, false, 0}, {0xFFFFFFFF, false, 0}};
    for (const Case& c : cases) {
        MemoryStream ms(l.bytes);
        Ends ends;
        AudioStream stream(ms, &Ends::Note, &ends);
        ASSERT_EQ(c.found, stream.SeekToTime(c.target)) << c.target;
        ASSERT_FALSE(ms.seeks.empty());
        // A search by time starts at the front of the stream, wherever the reader stands, since an
        // earlier key frame may be the first to match.
        EXPECT_EQ(0u, ms.seeks.front());
        if (!c.found) continue;
        EXPECT_EQ(c.time, stream.CurrentTime());
        // Reading goes on behind the key frame: its audio comes next.
        uint8_t out[2048];
        ASSERT_EQ(640u, stream.NextSample(out, sizeof out));
        EXPECT_EQ(c.time + 1, stream.CurrentTime());
    }
}

TEST(OstrelWalk, AStreamOfDamageOrAPositionPastTheEndEndsTheWalk) {
    // Every byte is the first byte of the magic, so each position looks like a beginning and none
    // goes on as one.
    std::vector<uint8_t> junk(5000, 0x55);
    MemoryStream a(junk);
    media::FrameReader ra(a);
    EXPECT_FALSE(WalkToKeyFrame(a, ra, 0, 0, nullptr));
    std::vector<uint8_t> s;
    AddFrame(&s, media::kFrameAudio, 1, std::vector<uint8_t>(65535, 0));
    MemoryStream b(s);
    // 0xFFFFFFF0 is 16 short of the 32-bit limit. The stream clamps the seek to its end, so the
    // first read gives nothing and the walk has to end there.
    media::FrameReader rb(b);
    EXPECT_FALSE(WalkToKeyFrame(b, rb, 0xFFFFFFF0u, 0, nullptr));
}

namespace {

// A source without an end: every position holds the same `period` bytes, as
// from a peer that answers garbage for ever.
class EndlessStream : public media::StreamAccess {
public:
    explicit EndlessStream(std::vector<uint8_t> period) : period_(std::move(period)) {}
    size_t Read(uint8_t* dst, size_t n) override {
        // period_ must not be empty, since its size is the divisor. A read always fills the whole
        // request, so a walk over this stream can end only by its own limits.
        for (size_t i = 0; i < n; ++i) dst[i] = period_[(pos_ + i) % period_.size()];
        pos_ += n;
        read += n;
        return n;
    }
    void Seek(uint64_t p) override {
        pos_ = p;
        ++seeks;
    }
    uint64_t read = 0;
    uint64_t seeks = 0;

private:
    std::vector<uint8_t> period_;
    uint64_t pos_ = 0;
};

std::vector<uint8_t> Frame(uint8_t type, uint32_t time, size_t length) {
    std::vector<uint8_t> f;
    AddFrame(&f, type, time, std::vector<uint8_t>(length, 0x11));
    return f;
}

}  // namespace

TEST(OstrelWalk, GarbageForEverEndsJumpAndSeekAtTheWalksBounds) {
    // Repeated every 16 bytes, this gives the search a full magic each time, with 0xFF in all the
    // header bytes behind it, so every find has to be rejected and the search resumed.
    std::vector<uint8_t> broken = {0x55, 0xAA, 0xAA, 0x55};  // a magic before a header that is none
    broken.resize(16, 0xFF);
    struct Case {
        const char* what;
        std::vector<uint8_t> period;
    } cases[] = {
        {"empty audio frames", Frame(media::kFrameAudio, 7, 0)},
        {"long audio frames", Frame(media::kFrameAudio, 7, 2000)},
        {"bytes without a magic", std::vector<uint8_t>(1000, 0x55)},
        {"magics before broken headers", broken},
    };
    // Every read and seek the walk makes over the limit is one more round trip to the peer.
    const uint64_t most_read = uint64_t(kWalkFrames) * (media::kFrameHeaderSize + media::FrameReader::kBufferSize) + kWalkScan;
    for (const Case& c : cases) {
        for (bool by_time : {false, true}) {
            EndlessStream endless(c.period);
            Ends ends;
            AudioStream stream(endless, &Ends::Note, &ends);
            // Neither way can succeed: the well-formed frames are audio, and the other two streams
            // hold no valid header at all.
            EXPECT_FALSE(by_time ? stream.SeekToTime(100) : stream.Jump(0)) << c.what;
            EXPECT_EQ(0u, stream.CurrentTime()) << c.what;
            EXPECT_LE(endless.seeks, uint64_t(kWalkFrames)) << c.what;
            EXPECT_LE(endless.read, most_read) << c.what;
        }
    }
}

TEST(OstrelWalk, AKeyFrameWithinTheBoundIsFoundAndOneBeyondItIsNot) {
    struct Case {
        uint32_t before;  // audio frames ahead of the key frame
        bool found;
    } cases[] = {{kWalkFrames - 1, true}, {kWalkFrames, false}};
    // With kWalkFrames - 1 audio frames ahead, the key frame is the last frame the walk may look
    // at; one more audio frame puts it just outside.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < c.before; ++i) AddFrame(&bytes, media::kFrameAudio, 1, {});
        AddFrame(&bytes, media::kFrameKey, 42, std::vector<uint8_t>(8, 0));
        // A second key frame directly behind the first: ending at 43 would mean that the walk had
        // gone one frame too far.
        AddFrame(&bytes, media::kFrameKey, 43, std::vector<uint8_t>(8, 0));
        for (bool by_time : {false, true}) {
            MemoryStream ms(bytes);
            Ends ends;
            AudioStream stream(ms, &Ends::Note, &ends);
            EXPECT_EQ(c.found, by_time ? stream.SeekToTime(42) : stream.Jump(0)) << c.before;
            EXPECT_EQ(c.found ? 42u : 0u, stream.CurrentTime()) << c.before;
        }
    }
}

// ---- commands and notices ------------------------------------------------

TEST(OstrelCommands, PauseAndJumpActOnlyOnRequestData) {
    // The two columns differ only for codes 2 and 3. 0x10000 has zeros in its low 16 bits, so a
    // code cut to 16 bits would turn into 0 and run the player.
    struct Case {
        int code;
        Action receiver;
        Action request;
    } cases[] = {
        {0, Action::kRun, Action::kRun},         {1, Action::kStop, Action::kStop},
        {2, Action::kNone, Action::kPause},      {3, Action::kNone, Action::kJump},
        {4, Action::kNone, Action::kNone},       {10, Action::kVolume, Action::kVolume},
        {11, Action::kBalance, Action::kBalance}, {12, Action::kNone, Action::kNone},
        {100, Action::kRecord, Action::kRecord}, {101, Action::kRecordStop, Action::kRecordStop},
        {120, Action::kNone, Action::kNone},     {140, Action::kTime, Action::kTime},
        {-1, Action::kNone, Action::kNone},      {0x10000, Action::kNone, Action::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.receiver, CommandAction(c.code, 1)) << c.code;
        EXPECT_EQ(c.receiver, CommandAction(c.code, 0)) << c.code;
        EXPECT_EQ(c.request, CommandAction(c.code, kRequestMode)) << c.code;
    }
}

TEST(OstrelNotices, AtMostOneInEveryHundredMilliseconds) {
    struct Case {
        uint32_t now;
        bool passes;
    } cases[] = {{5000, true}, {5001, false}, {5099, false}, {5100, true}, {5150, false}, {9000, true},
                 {0xFFFFFFF0u, true}, {30, false}, {0x54, true}};
    // One gate serves all the rows, so their order matters. Refused calls do not restart the gap:
    // 5100 passes because 5000 did, despite the tries between. Across the wrap of the clock, 30 is
    // 46 ms after 0xFFFFFFF0 and is refused, while 0x54 is exactly 100 ms after it.
    NoticeGate gate;
    for (const Case& c : cases) EXPECT_EQ(c.passes, gate.Allow(c.now)) << c.now;
}

TEST(OstrelNotices, TheGapRunsFromThePost) {
    NoticeGate gate;
    ASSERT_TRUE(gate.Allow(1000));
    // Posted moves the start of the gap from 1000 to 1060. Time 1100 is 100 ms after the gate
    // opened but only 40 after the post, so it is refused, and 1160 is the first time that passes.
    gate.Posted(1060);  // the poster was held up after the gate let it through
    EXPECT_FALSE(gate.Allow(1100));
    EXPECT_FALSE(gate.Allow(1159));
    EXPECT_TRUE(gate.Allow(1160));
}
