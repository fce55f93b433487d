// The engine's portable logic: slots, speed, positioning, reading, texts and
// picture bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "media/common/bytes.h"
#include "media/brenvik/picturebits.h"
#include "media/brenvik/seekwalk.h"
#include "media/brenvik/slots.h"
#include "media/brenvik/speed.h"
#include "tests/brenvik/stream_fixture.h"
#include "media/brenvik/streamcore.h"
#include "media/brenvik/textlayout.h"

using namespace brenvik;
using brenviktest::MemoryAccess;
using brenviktest::StreamWriter;

namespace {

// ---- slots ----

struct FakePlayer {
    // The index Open passed to the maker, kept so that a case can see which slot the player was
    // made for.
    int index;
};

// The USB kind has index 0 and the file kind index 1. A second Open of a kind returns -1 while the
// first player is still in its slot, and leaves that player alone.
TEST(Slots, EachKindOwnsItsSlot) {
    SlotTable<FakePlayer> t;
    auto make = [](int i) { return std::make_unique<FakePlayer>(FakePlayer{i}); };
    EXPECT_EQ(0, t.Open(SlotKind::kUsb, make));
    EXPECT_EQ(-1, t.Open(SlotKind::kUsb, make));
    EXPECT_EQ(0, t.Get(0)->index);
    EXPECT_EQ(1, t.Open(SlotKind::kFile, make));
    EXPECT_EQ(-1, t.Open(SlotKind::kFile, make));
    EXPECT_EQ(nullptr, t.Get(2));
    EXPECT_EQ(nullptr, t.Get(-1));
    // A close function acts only on its own index.
    EXPECT_EQ(nullptr, t.Close(SlotKind::kUsb, 1));
    EXPECT_EQ(nullptr, t.Close(SlotKind::kFile, 0));
    // Both players must have outlived the two closes with the wrong index.
    EXPECT_NE(nullptr, t.Get(0));
    EXPECT_NE(nullptr, t.Get(1));
    // Close hands back the player it takes out, so null means nothing was closed. Closing the same
    // slot again gives null.
    EXPECT_NE(nullptr, t.Close(SlotKind::kUsb, 0));
    EXPECT_EQ(nullptr, t.Get(0));
    EXPECT_EQ(nullptr, t.Close(SlotKind::kUsb, 0));
}

// A maker that returns null makes Open report -1, and index 1 must not look occupied afterwards.
TEST(Slots, FailedMakeLeavesSlotEmpty) {
    SlotTable<FakePlayer> t;
    EXPECT_EQ(-1, t.Open(SlotKind::kFile, [](int) { return std::unique_ptr<FakePlayer>(); }));
    EXPECT_EQ(nullptr, t.Get(1));
}

// ---- speed ----

TEST(Speed, Table) {
    // A positive factor divides the interval and a negative one multiplies it: 40 ms becomes 10 at
    // 4 and 160 at -4. Division rounds down, so 33 / 2 is 16 and 40 / 1000 is 0. Factor 0 means no
    // pacing. INT_MIN has no positive counterpart in an int, and its result is held at INT_MAX.
    struct Case {
        int standard, rate_level, factor, interval;
    } cases[] = {
        {kStandardPal, 0, 1, 40},   {kStandardPal, 0, 2, 20},   {kStandardPal, 0, 4, 10},
        {kStandardPal, 0, -1, 40},  {kStandardPal, 0, -2, 80},  {kStandardPal, 0, -4, 160},
        {kStandardPal, 0, 0, 0},    {kStandardPal, 2, 1, 160},  {kStandardPal, 2, 8, 20},
        {kStandardNtsc, 0, 1, 33},  {kStandardNtsc, 0, 2, 16},  {kStandardNtsc, 1, -2, 132},
        {kStandardPal, 0, 1000, 0}, {kStandardPal, 0, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        int rate = RateIntervalMs(c.rate_level, c.standard);
        EXPECT_EQ(c.interval, SpeedIntervalMs(rate, rate, c.factor))
            << "standard " << c.standard << " r " << c.rate_level << " f " << c.factor;
    }
}

// The first argument is the interval in force. Once it is 0, a factor alone does not bring pacing
// back: factor 1 gives 0 here and not the 40 of the rate.
TEST(Speed, UnpacedStaysUnpaced) {
    int rate = RateIntervalMs(0, kStandardPal);
    int i = SpeedIntervalMs(rate, rate, 0);
    EXPECT_EQ(0, i);
    EXPECT_EQ(0, SpeedIntervalMs(i, rate, 1));
    EXPECT_EQ(0, SpeedIntervalMs(i, rate, -4));
}

// Each level doubles the base of 40 ms for PAL or 33 for NTSC: 33 << 3 = 264. A negative level
// counts as 0, a level above 16 as 16, and the unknown standard 7 as PAL.
TEST(Speed, RateLevels) {
    EXPECT_EQ(40, RateIntervalMs(0, kStandardPal));
    EXPECT_EQ(640, RateIntervalMs(4, kStandardPal));
    EXPECT_EQ(264, RateIntervalMs(3, kStandardNtsc));
    EXPECT_EQ(40, RateIntervalMs(-3, 7));
    EXPECT_EQ(40 << 16, RateIntervalMs(99, kStandardPal));
}

// ---- seek to time ----

// 60 seconds: every second a key frame, two dependent frames, one audio
// block and an index frame.
StreamWriter SecondsStream(uint32_t start, int seconds) {
    // Five frames a second go in, so positions[5 * s] is the key frame of second s and positions[5
    // * s + 4] its index frame. The jump cases pick their offsets by this.
    StreamWriter w;
    for (int s = 0; s < seconds; ++s) {
        uint32_t t = start + uint32_t(s);
        w.Add(media::kFrameKey, t, 700, uint8_t(s));
        w.Add(media::kFrameAudio, t, 164, 0);
        w.Add(media::kFrameVideo1, t, 300);
        w.Add(media::kFrameVideo2, t, 200);
        w.AddIndex(t);
    }
    return w;
}

TEST(SeekWalk, FindsFrameAtOrBeforeTarget) {
    StreamWriter w = SecondsStream(1000, 60);
    for (uint32_t target : {1005u, 1030u, 1042u, 1058u}) {
        MemoryAccess a(w.bytes);
        SeekHit hit;
        ASSERT_EQ(WalkResult::kPositioned, SeekToTime(a, uint32_t(w.bytes.size()), target, &hit)) << target;
        media::FRAME_HEADER h;
        ASSERT_TRUE(media::DecodeFrameHeader(hit.bytes, hit.count, &h));
        // The landing may be up to two seconds early but not late, so that playing on from it
        // still reaches the target.
        EXPECT_LE(h.time, target);
        EXPECT_GE(h.time + 2, target) << "landed far before " << target;
        // The hit carries the first kSeekProbeSize bytes of the frame along with its position;
        // both must describe the same place in the stream.
        EXPECT_EQ(0, std::memcmp(hit.bytes, w.bytes.data() + hit.position, hit.count));
        EXPECT_EQ(kSeekProbeSize, hit.count);
    }
}

TEST(SeekWalk, EdgeTargets) {
    StreamWriter w = SecondsStream(1000, 20);
    uint32_t total = uint32_t(w.bytes.size());
    MemoryAccess a(w.bytes);
    SeekHit hit;
    // The stream starts at time 1000, so no frame lies at or before 999.
    EXPECT_EQ(WalkResult::kFailed, SeekToTime(a, total, 999, &hit));
    // After the last frame: the end minus 512 falls inside a frame, so the
    // first header of the window 512 bytes further back is taken.
    ASSERT_EQ(WalkResult::kPositioned, SeekToTime(a, total, 5000, &hit));
    EXPECT_LT(hit.position, total - 512);
    size_t expected = 0;
    // The positions rise, so the first one within the last 1024 bytes is the frame the walk should
    // take.
    for (size_t p : w.positions) {
        if (p >= total - 1024) {
            expected = p;
            break;
        }
    }
    EXPECT_EQ(expected, hit.position);
}

// The stream itself is long enough; the length passed in decides. A length of exactly 512 is
// refused too, and before anything is read.
TEST(SeekWalk, NeedsALengthAbove512) {
    StreamWriter w = SecondsStream(1000, 20);
    for (uint32_t total : {0u, 100u, 512u}) {
        MemoryAccess a(w.bytes);
        SeekHit hit;
        EXPECT_EQ(WalkResult::kFailed, SeekToTime(a, total, 1010, &hit));
        EXPECT_EQ(0, a.reads);
    }
}

TEST(SeekWalk, ScansBackOverDamage) {
    // 3000 bytes of noise at the end, behind the last frame.
    StreamWriter w = SecondsStream(1000, 10);
    // Taken before the noise is added: this is the index frame of the last second, whose time 1009
    // is also the target. The noise byte 0x5A occurs nowhere in a frame's magic, so the scan finds
    // no false start.
    size_t last = w.positions.back();
    w.bytes.insert(w.bytes.end(), 3000, 0x5A);
    MemoryAccess a(w.bytes);
    SeekHit hit;
    ASSERT_EQ(WalkResult::kPositioned, SeekToTime(a, uint32_t(w.bytes.size()), 1009, &hit));
    EXPECT_EQ(last, hit.position);
}

TEST(SeekWalk, ScanFindsMagicAcrossWindows) {
    // The only magic before the end straddles two scan windows.
    std::vector<uint8_t> bytes(4096, 0x00);
    size_t total = bytes.size();
    size_t q = total - 512;
    // With 4096 bytes, q is 3584 and the header starts at 3070. The windows meet at 3072, so two
    // of the four magic bytes lie on each side, and a scan that looked at each window alone would
    // miss them.
    size_t at = q - 512 - 2;  // starts in the window at q - 1024, ends in the next
    StreamWriter one;
    one.Add(media::kFrameKey, 7, 100);
    // Only the 16 header bytes are copied. The payload stays zero, as the walk needs no more than
    // the magic and a time not after 10.
    std::memcpy(bytes.data() + at, one.bytes.data(), 16);
    MemoryAccess a(bytes);
    SeekHit hit;
    ASSERT_EQ(WalkResult::kPositioned, SeekToTime(a, uint32_t(total), 10, &hit));
    EXPECT_EQ(at, hit.position);
}

TEST(SeekWalk, NothingAtTheStartPosition) {
    std::vector<uint8_t> bytes(1000, 0);
    MemoryAccess a(bytes);
    SeekHit hit;
    // The length claims more than there is.
    EXPECT_EQ(WalkResult::kFailed, SeekToTime(a, 100000, 10, &hit));
    // The walk starts at 100000 - 512 = 99488, where there is nothing to read. It gives up after
    // that one seek instead of feeling its way back through the claimed length.
    EXPECT_EQ(1, a.seeks);
}

// Without a magic the backward scan reaches the start of the stream and has to end there with a
// failure.
TEST(SeekWalk, NoMagicAnywhere) {
    std::vector<uint8_t> bytes(5000, 0x42);
    MemoryAccess a(bytes);
    SeekHit hit;
    EXPECT_EQ(WalkResult::kFailed, SeekToTime(a, 5000, 10, &hit));
}

// A damaged index must end the walk, never loop or wrap.
TEST(SeekWalk, DamagedIndexFailsWithoutHanging) {
    struct Case {
        const char* what;
        // Offset 0 would lead back to the same frame for ever, and 0x7fffffff to before the start.
        // Subtracting 0xffffff00 in 32 bits would land 256 bytes further on, so the walk would go
        // forward.
        uint32_t back;  // every offset of the last index frame
    } cases[] = {
        {"zero offset", 0},
        {"offset past the start", 0x7fffffff},
        {"offset wrapping 32 bits", 0xffffff00u},
    };
    for (const Case& c : cases) {
        StreamWriter w = SecondsStream(1000, 10);
        // The last index frame lies just at total - 512.
        std::vector<uint8_t> tail(512 - 44, 0x33);
        // The index frame takes 44 bytes and the tail 468, together the 512 bytes before the end
        // where the walk begins. The damaged offsets are therefore the first thing it follows.
        size_t idx = w.positions.back();
        media::INDEX_FRAME f;
        for (uint32_t& b : f.back) b = c.back;
        media::EncodeIndexFrame(f, w.bytes.data() + idx + 16);
        w.bytes.insert(w.bytes.end(), tail.begin(), tail.end());
        ASSERT_EQ(idx, w.bytes.size() - 512);
        MemoryAccess a(w.bytes);
        // Runs on a thread of its own so that a walk without end shows up as a failure naming the
        // case after five seconds.
        auto done = std::async(std::launch::async, [&] {
            SeekHit hit;
            return SeekToTime(a, uint32_t(w.bytes.size()), 1000, &hit);
        });
        ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(5))) << c.what;
        EXPECT_EQ(WalkResult::kFailed, done.get()) << c.what;
        // Seeks that strictly fall show that the walk made headway backwards at every step, which
        // is what guarantees its end.
        for (size_t i = 1; i < a.seek_log.size(); ++i) EXPECT_LT(a.seek_log[i], a.seek_log[i - 1]) << c.what;
    }
}

TEST(SeekWalk, BackLinkBeyondStartFails) {
    StreamWriter w;
    w.Add(media::kFrameKey, 100, 1000);
    size_t second = w.Add(media::kFrameVideo1, 200, 600);
    // Claim a previous frame far longer than the stream.
    media::PutU32BE(w.bytes.data() + second + 4, 0xfffffff0u);
    MemoryAccess a(w.bytes);
    SeekHit hit;
    // The length puts the start right on the second frame. Its time 200 is after the target 150,
    // so the walk must follow the false link.
    EXPECT_EQ(WalkResult::kFailed, SeekToTime(a, uint32_t(second + 512), 150, &hit));
    // Only the seek to the start is made; the link is refused before it becomes a position.
    EXPECT_EQ(1, a.seeks);
}

// ---- jump ----

TEST(Jump, ToFirstKeyFrameAtOrAfter) {
    StreamWriter w = SecondsStream(1000, 5);
    // Offset 1 is already past the first key frame's magic, so the next key frame counts. An
    // offset inside a frame, positions[6] + 20, and one on an index frame, positions[19], likewise
    // lead on to the next key frame.
    struct Case {
        size_t from;
        size_t expect;
    } cases[] = {
        {0, w.positions[0]},
        {1, w.positions[5]},
        {w.positions[5], w.positions[5]},
        {w.positions[6] + 20, w.positions[10]},
        {w.positions[19], w.positions[20]},
    };
    for (const Case& c : cases) {
        MemoryAccess a(w.bytes, 700);
        media::FrameReader r(a);
        uint64_t found = 0;
        ASSERT_EQ(WalkResult::kPositioned, JumpToKeyFrame(a, r, uint32_t(c.from), &found)) << c.from;
        EXPECT_EQ(c.expect, found);
        media::FRAME_HEADER h;
        std::vector<uint8_t> payload(65536);
        // After the jump the reader must stand at the key frame itself, so the next frame it gives
        // is that one, whole and from its first byte.
        ASSERT_EQ(media::FrameReader::kFrame, r.Next(&h, nullptr, payload.data(), payload.size()));
        EXPECT_EQ(media::kFrameKey, h.type);
        EXPECT_EQ(0, std::memcmp(payload.data(), w.bytes.data() + c.expect + 16, h.length));
    }
}

TEST(Jump, PastTheEnd) {
    StreamWriter w = SecondsStream(1000, 3);
    MemoryAccess a(w.bytes);
    media::FrameReader r(a);
    // A start beyond the data is a failure, whereas a valid start with no key frame after it
    // reports the end of the data. The found position may be left out with a null pointer.
    EXPECT_EQ(WalkResult::kFailed, JumpToKeyFrame(a, r, uint32_t(w.bytes.size() + 10), nullptr));
    // Inside the last second: no key frame follows.
    EXPECT_EQ(WalkResult::kDataEnded, JumpToKeyFrame(a, r, uint32_t(w.positions[11] + 1), nullptr));
}

// A stream beyond 4 GiB: the walk must stop at the 32-bit limit, not wrap.
class EndlessAccess : public media::StreamAccess {
public:
    // Fills every request completely, so the end of the data can never be what stops the jump.
    size_t Read(uint8_t* dst, size_t n) override {
        for (size_t i = 0; i < n; ++i, ++pos_) dst[i] = ByteAt(pos_);
        return n;
    }
    void Seek(uint64_t p) override {
        seek_log.push_back(p);
        pos_ = p;
    }
    std::vector<uint64_t> seek_log;

private:
    // A type-1 header every 1000 bytes, zeros between.
    static uint8_t ByteAt(uint64_t p) {
        // The last two bytes, 0x03D8, give a payload of 984. With the 16 header bytes that makes
        // 1000, so each header leads exactly to the next one.
        static const uint8_t head[16] = {0x55, 0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0x03, 0xD8};
        uint64_t k = p % 1000;
        return k < 16 ? head[k] : 0;
    }
    uint64_t pos_ = 0;
};

TEST(Jump, StopsAtThe32BitLimit) {
    EndlessAccess a;
    media::FrameReader r(a);
    // The start lies 8192 bytes below 4 GiB, so the limit comes after about eight frames. None of
    // them is a key frame that could end the jump sooner.
    auto done = std::async(std::launch::async, [&] { return JumpToKeyFrame(a, r, 0xffffe000u, nullptr); });
    ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(WalkResult::kFailed, done.get());
    // A position that wrapped would show as a seek lower than the one before.
    for (size_t i = 1; i < a.seek_log.size(); ++i) EXPECT_GT(a.seek_log[i], a.seek_log[i - 1]);
}

// ---- reading ----

struct Recorder : StreamEvents {
    // Counts the end events and keeps each text as "id:text", so that order, id and wording can be
    // checked in one comparison.
    void OnEndOfData() override { ++ends; }
    void OnDisplayText(int id, const char* text) override { texts.push_back(std::to_string(id) + ":" + text); }
    int ends = 0;
    std::vector<std::string> texts;
};

// Writes into a vector owned by the case. The core takes ownership of the sink, so the bytes have
// to live elsewhere to be read after the recording stops.
struct ClipBytes : media::ClipSink {
    explicit ClipBytes(std::vector<uint8_t>* to) : out(to) {}
    void Write(const uint8_t* d, size_t n) override { out->insert(out->end(), d, d + n); }
    std::vector<uint8_t>* out;
};

TEST(StreamCore, VideoFramesAudioAndTexts) {
    StreamWriter w;
    // Frame times count seconds from 2000-01-01. The year 2000 had 366 days, and 366 * 86400 =
    // 31622400.
    uint32_t t0 = 31622400;  // 2001-01-01 00:00:00
    w.Add(media::kFrameKey, t0, 1000);
    w.Add(media::kFrameAudio, t0, 164);
    w.Add(media::kFrameVideo1, t0, 500);
    w.Add(media::kFrameVideo1, t0 + 1, 200);
    w.Add(media::kFrameNotRendered, t0 + 1, 50);
    w.Add(media::kFrameVideo2, t0 + 1, 300);
    MemoryAccess a(w.bytes);
    Recorder ev;
    StreamCore core(a, ev, 0);
    EXPECT_EQ(0u, core.CurrentTime());
    std::vector<uint8_t> buf(65536);
    EXPECT_EQ(1000u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(0, std::memcmp(buf.data(), w.bytes.data() + 16, 1000));
    // Both texts come with the first frame of a new second. The rate is that of the second just
    // finished, so it is 0 at the start.
    ASSERT_EQ(2u, ev.texts.size());
    EXPECT_EQ("1:2001-01-01 00:00:00", ev.texts[0]);
    EXPECT_EQ("2:0 Kbps", ev.texts[1]);
    // The audio block between the two pictures goes to the ring during this call. No texts come,
    // as the second is still the same.
    EXPECT_EQ(500u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(640u, core.ring().count());  // one block, 320 samples
    EXPECT_EQ(200u, core.NextVideoFrame(buf.data(), buf.size()));
    ASSERT_EQ(4u, ev.texts.size());
    EXPECT_EQ("1:2001-01-01 00:00:01", ev.texts[2]);
    // 1664 * 8 / 1024 is exactly 13. Payload bytes count and headers do not, nor does the 200-byte
    // frame that opens the new second.
    EXPECT_EQ("2:13 Kbps", ev.texts[3]);  // (1000 + 164 + 500) * 8 / 1024
    EXPECT_EQ(t0 + 1, core.CurrentTime());
    // The 50-byte frame that is not rendered is passed over without being returned.
    EXPECT_EQ(300u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(0, ev.ends);
    EXPECT_EQ(0u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(1, ev.ends);
}

TEST(StreamCore, AudioOnlyFillsRingUntilEnd) {
    StreamWriter w;
    for (int i = 0; i < 20; ++i) w.Add(media::kFrameAudio, 5, 164);
    w.Add(media::kFrameAudio, 5, 3);      // too short: skipped
    w.Add(media::kFrameAudio, 5, 5000);   // too long: skipped
    MemoryAccess a(w.bytes);
    Recorder ev;
    StreamCore core(a, ev, 4);
    std::vector<uint8_t> buf(65536);
    // With no picture to return, a single call reads through all the audio to the end of the data.
    EXPECT_EQ(0u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(1, ev.ends);
    // Twenty blocks of 640 bytes would make 12800, so the cap of 12288 really is reached.
    EXPECT_EQ(12288u, core.ring().count());  // the cap of rate level 4
}

TEST(StreamCore, ClipIsHeaderThenFramesByteForByte) {
    StreamWriter w;
    w.Add(media::kFrameKey, 10, 900);
    // The key frame is read before the recording starts, so the clip's frames begin here, with the
    // audio block.
    size_t second = w.Add(media::kFrameAudio, 10, 164);
    w.Add(media::kFrameVideo1, 11, 400);
    w.Add(media::kFrameIndex, 11, 28);
    w.Add(media::kFrameVideo1, 12, 400);
    MemoryAccess a(w.bytes);
    Recorder ev;
    StreamCore core(a, ev, 0);
    std::vector<uint8_t> buf(65536);
    ASSERT_EQ(900u, core.NextVideoFrame(buf.data(), buf.size()));
    std::vector<uint8_t> clip;
    char host[64], name[64];
    std::memset(host, 'h', sizeof(host));  // no NUL: only 63 characters go in
    std::strcpy(name, "Camera 1");
    core.StartRecording(std::make_unique<ClipBytes>(&clip), host, name);
    EXPECT_TRUE(core.recording());
    ASSERT_EQ(400u, core.NextVideoFrame(buf.data(), buf.size()));
    ASSERT_EQ(400u, core.NextVideoFrame(buf.data(), buf.size()));
    core.StopRecording();
    // The clip opens with a 16-byte header and a 128-byte payload, 144 bytes. After that comes
    // everything the reader passes, the audio and index frames included, though NextVideoFrame
    // does not return those.
    ASSERT_EQ(144 + (w.bytes.size() - second), clip.size());
    media::FRAME_HEADER h;
    ASSERT_TRUE(media::DecodeFrameHeader(clip.data(), clip.size(), &h));
    EXPECT_EQ(media::kFrameFileHeader, h.type);
    EXPECT_EQ(128, h.length);
    EXPECT_EQ(0u, h.time);
    EXPECT_EQ(0u, h.back_link);
    std::string got_host, got_name;
    ASSERT_TRUE(media::DecodeFileHeaderFrame(clip.data() + 16, 128, &got_host, &got_name));
    EXPECT_EQ(std::string(63, 'h'), got_host);
    EXPECT_EQ("Camera 1", got_name);
    EXPECT_EQ(0, std::memcmp(clip.data() + 144, w.bytes.data() + second, w.bytes.size() - second));
}

TEST(StreamCore, JumpAndSeekEmptyTheRing) {
    StreamWriter w = SecondsStream(2000, 30);
    MemoryAccess a(w.bytes);
    Recorder ev;
    StreamCore core(a, ev, 0);
    std::vector<uint8_t> buf(65536);
    core.NextVideoFrame(buf.data(), buf.size());
    // The second picture is needed to bring in audio: the first call stops at the key frame,
    // before the audio block.
    core.NextVideoFrame(buf.data(), buf.size());
    EXPECT_GT(core.ring().count(), 0u);
    // positions[7] is a dependent frame of second 1, so the jump goes on to the key frame of
    // second 2. Audio from before the jump must not play after it, hence the empty ring.
    EXPECT_TRUE(core.Jump(uint32_t(w.positions[7])));
    EXPECT_EQ(0u, core.ring().count());
    EXPECT_EQ(700u, core.NextVideoFrame(buf.data(), buf.size()));
    EXPECT_EQ(2002u, core.CurrentTime());

    EXPECT_FALSE(core.SeekToTime(2010)) << "no length given yet";
    core.SetTotalLength(uint32_t(w.bytes.size()));
    ASSERT_TRUE(core.SeekToTime(2020));
    // Reading resumes at the frame found (time 2020 or a little before); the
    // next picture may be the following second's key frame.
    ev.texts.clear();
    core.NextVideoFrame(buf.data(), buf.size());
    ASSERT_FALSE(ev.texts.empty());
    EXPECT_TRUE(ev.texts[0] == "1:2000-01-01 00:33:40" || ev.texts[0] == "1:2000-01-01 00:33:39") << ev.texts[0];
    // Both a time before the first frame and an offset past the end are refused.
    EXPECT_FALSE(core.SeekToTime(1990));
    EXPECT_FALSE(core.Jump(uint32_t(w.bytes.size() + 100)));
}

// A stream whose tail past its frames is zeros, and whose reads in that tail
// wait at a gate: the reader is searching for a frame that never comes.
class ZeroTailAccess : public media::StreamAccess {
public:
    explicit ZeroTailAccess(std::vector<uint8_t> head) : head_(std::move(head)) {}
    size_t Read(uint8_t* dst, size_t n) override {
        // Past the frames, a read reports that the search has begun and then waits for Open. The
        // wait gives up the mutex, so Open can take it. Once open, the gate stays open for later
        // reads.
        if (pos_ >= head_.size()) {
            std::unique_lock<std::mutex> l(m_);
            searching_ = true;
            cv_.notify_all();
            cv_.wait(l, [&] { return open_; });
            std::memset(dst, 0, n);
            pos_ += n;
            // The zeros go on up to 1 MiB and then reads return 0, so the released search comes to
            // an end.
            return pos_ < kTail ? n : 0;
        }
        // A read across the end of the frames is cut short there, so the gate is met only by a
        // read that starts in the tail.
        size_t take = std::min(n, head_.size() - size_t(pos_));
        std::memcpy(dst, head_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    void Seek(uint64_t p) override { pos_ = p; }
    // Tests the flag under the mutex, so it also succeeds when the reader got to the tail before
    // the wait began.
    bool WaitSearching(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, bound, [&] { return searching_; });
    }
    void Open() {
        std::lock_guard<std::mutex> l(m_);
        open_ = true;
        cv_.notify_all();
    }

private:
    static constexpr uint64_t kTail = 1 << 20;
    std::vector<uint8_t> head_;
    uint64_t pos_ = 0;
    std::mutex m_;
    std::condition_variable cv_;
    bool searching_ = false;
    bool open_ = false;
};

TEST(StreamCore, CurrentTimeAnswersWhileTheReaderSearches) {
    StreamWriter w;
    const uint32_t t0 = 31622400 + 3661;
    w.Add(media::kFrameKey, t0, 1000);
    ZeroTailAccess a(w.bytes);
    Recorder ev;
    StreamCore core(a, ev, 0);
    std::vector<uint8_t> buf(65536);
    ASSERT_EQ(1000u, core.NextVideoFrame(buf.data(), buf.size()));
    // The only picture is already read, so this call runs into the tail and stops at the gate,
    // inside the core.
    auto reading = std::async(std::launch::async, [&] { return core.NextVideoFrame(buf.data(), buf.size()); });
    const bool searching = a.WaitSearching(std::chrono::seconds(10));
    std::future<uint32_t> now;
    if (searching) now = std::async(std::launch::async, [&] { return core.CurrentTime(); });
    // If the reader did not get there, `now` holds no task and must not be waited on; the && sees
    // to that.
    const bool answered = searching && now.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    a.Open();  // the reader finishes whatever happened, so nothing is left waiting
    ASSERT_EQ(std::future_status::ready, reading.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(0u, reading.get());
    // The results are judged only after the reader has finished. Returning earlier would destroy
    // its future, whose destructor waits for the task, with the gate still shut.
    ASSERT_TRUE(searching) << "the reader never reached the zeroed tail";
    ASSERT_TRUE(answered) << "the current time waited for the search";
    EXPECT_EQ(t0, now.get());
}

// ---- on-screen text layout ----

TEST(TextLayout, Table) {
    // Characters in each text: time 19, rate 7, A 5, B 6 and caption 10. With cells of 8 pixels
    // the time takes 152.
    const size_t len[kOsdTextCount] = {19, 7, 5, 6, 10};
    const int c = 8;
    // Mask bit 1 shows the time, 2 the rate, 4 text A and 8 text B; the caption has a flag of its
    // own. Two texts fit on a line and the next line is 20 pixels lower. After the time the gap is
    // 1, 2 + 1 + 152 = 155; after text A it is 3, 2 + 3 + 40 = 45.
    struct Case {
        int mask;
        bool caption;
        std::vector<TextPlace> want;
    } cases[] = {
        {0, true, {}},
        {1, false, {{kOsdTime, 2, 2}}},
        {3, false, {{kOsdTime, 2, 2}, {kOsdRate, 2 + 1 + 19 * c, 2}}},
        {5, false, {{kOsdTime, 2, 2}, {kOsdTextA, 2 + 1 + 19 * c, 2}}},
        {9, false, {{kOsdTime, 2, 2}, {kOsdTextB, 2 + 1 + 19 * c, 2}}},
        {11, false, {{kOsdTime, 2, 2}, {kOsdRate, 155, 2}, {kOsdTextB, 2, 22}}},
        {13, false, {{kOsdTime, 2, 2}, {kOsdTextA, 155, 2}, {kOsdTextB, 2, 22}}},
        {15, false, {{kOsdTime, 2, 2}, {kOsdRate, 155, 2}, {kOsdTextA, 2, 22}, {kOsdTextB, 2 + 3 + 5 * c, 22}}},
        {12, false, {{kOsdTextA, 2, 2}, {kOsdTextB, 2 + 3 + 5 * c, 2}}},
        {8, true, {{kOsdTextB, 2, 2}, {kOsdCaption, 352 - 10 * c / 2 - 40, 288 - 20}}},
    };
    for (const Case& k : cases) {
        // Without drawn widths the places follow from the character cells alone.
        std::vector<TextPlace> got = LayoutOsd(k.mask, len, nullptr, k.caption, c, 352, 288);
        ASSERT_EQ(k.want.size(), got.size()) << "mask " << k.mask;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(k.want[i].text, got[i].text) << "mask " << k.mask << " #" << i;
            EXPECT_EQ(k.want[i].x, got[i].x) << "mask " << k.mask << " #" << i;
            EXPECT_EQ(k.want[i].y, got[i].y) << "mask " << k.mask << " #" << i;
        }
    }
    EXPECT_EQ(8, CharWidthFor(0));
    EXPECT_EQ(16, CharWidthFor(1));
    // Odd caption widths round down: 7 * 16 / 2 = 56.
    const size_t odd[kOsdTextCount] = {0, 0, 0, 0, 7};
    EXPECT_EQ(704 - 56 - 40, LayoutOsd(1, odd, nullptr, true, 16, 704, 288).back().x);
}

// Texts drawn wider than their cells push the next text on their line along:
// half a cell of blank columns stays after the white copy (one pixel right
// of the place, as wide as the text). Texts within their cells keep them.
TEST(TextLayout, DrawnWidthsKeepTheTextsApart) {
    const size_t len[kOsdTextCount] = {19, 7, 5, 6, 10};
    const int c = 8;
    // The next text goes to its cell place or to 2 + 1 + width + 4, whichever is further right. A
    // time 140 wide gives 147, so 155 stays; 152 gives 159 and 171 gives 178. Text A at 55 moves B
    // from 45 to 62, but only when they share a line: with mask 13, B starts the second line and
    // stays at 2.
    struct Case {
        const char* what;
        int widths[kOsdTextCount];
        int mask;
        std::vector<TextPlace> want;
    } cases[] = {
        {"time within its cells", {140, 50, 40, 48, 80}, 3, {{kOsdTime, 2, 2}, {kOsdRate, 2 + 1 + 19 * c, 2}}},
        {"time wider than its cells", {171, 60, 40, 48, 80}, 3, {{kOsdTime, 2, 2}, {kOsdRate, 2 + 1 + 171 + 4, 2}}},
        {"time just fills its cells", {152, 60, 40, 48, 80}, 3, {{kOsdTime, 2, 2}, {kOsdRate, 2 + 1 + 152 + 4, 2}}},
        {"text A wide after the time", {171, 60, 55, 48, 80}, 13,
         {{kOsdTime, 2, 2}, {kOsdTextA, 178, 2}, {kOsdTextB, 2, 22}}},
        {"text A wide before text B", {171, 60, 55, 48, 80}, 12,
         {{kOsdTextA, 2, 2}, {kOsdTextB, 2 + 1 + 55 + 4, 2}}},
    };
    for (const Case& k : cases) {
        std::vector<TextPlace> got = LayoutOsd(k.mask, len, k.widths, false, c, 352, 288);
        ASSERT_EQ(k.want.size(), got.size()) << k.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(k.want[i].text, got[i].text) << k.what << " #" << i;
            EXPECT_EQ(k.want[i].x, got[i].x) << k.what << " #" << i;
            EXPECT_EQ(k.want[i].y, got[i].y) << k.what << " #" << i;
        }
    }
    EXPECT_EQ(4, OsdSeparation(8));
    EXPECT_EQ(8, OsdSeparation(16));
}

// ---- picture bytes ----

std::vector<uint8_t> Surface(int w, int h, int bpp) { return std::vector<uint8_t>(DibStride(w, bpp) * h, 0); }

// Rows count from the start of the buffer, which is the bottom of the picture, so row h - 1 is the
// top one. All bytes of the pixel get the same value.
void Put(std::vector<uint8_t>& b, int w, int bpp, int x, int row, uint8_t v) {
    uint8_t* p = b.data() + DibStride(w, bpp) * size_t(row) + size_t(x) * size_t(bpp / 8);
    std::memset(p, v, size_t(bpp / 8));
}

TEST(PictureBits, OverlayCopiesLitPixelsAndBlackensTheNext) {
    for (int bpp : {24, 32}) {
        const int W = 16, H = 8;
        auto surf = Surface(W, H, bpp);
        // The grey 0x80 differs from both the lit 0xff and the black 0x00, so an untouched pixel
        // can be told from a written one.
        std::vector<uint8_t> pic(DibStride(W, bpp) * H, 0x80);
        Put(surf, W, bpp, 3, H - 1, 0xff);  // top row
        Put(surf, W, bpp, W - 1, 2, 0xff);  // end of a row: the next is the row above's first
        OverlaySurface({surf.data(), surf.size(), W, H, bpp}, {pic.data(), pic.size(), W, H, bpp});
        const size_t px = size_t(bpp / 8), stride = DibStride(W, bpp);
        EXPECT_EQ(0xff, pic[stride * (H - 1) + 3 * px]);
        EXPECT_EQ(0x00, pic[stride * (H - 1) + 4 * px]);
        EXPECT_EQ(0x80, pic[stride * (H - 1) + 5 * px]);
        EXPECT_EQ(0xff, pic[stride * 2 + (W - 1) * px]);
        // At 16 pixels neither depth pads its rows, so the pixel after the end of row 2 is the
        // first of row 3. The blackening runs on in memory order and does not stop at the row's
        // end.
        EXPECT_EQ(0x00, pic[stride * 3]);
        EXPECT_EQ(0x80, pic[stride * 3 + px]);
    }
}

TEST(PictureBits, OverlayStaysInsideSmallerPictureAndAtTheLastPixel) {
    const int bpp = 32;
    auto surf = Surface(352, 288, bpp);
    // Lights the whole surface, so that every pixel the overlay visits leads to a write.
    for (int r = 0; r < 288; ++r)
        for (int x = 0; x < 352; ++x) Put(surf, 352, bpp, x, r, 0xff);
    // Exactly sized heap buffers: ASan reports any byte outside.
    for (auto [w, h] : {std::pair{176, 144}, std::pair{352, 100}, std::pair{352, 288}}) {
        std::vector<uint8_t> pic(DibStride(w, bpp) * size_t(h), 0x10);
        OverlaySurface({surf.data(), surf.size(), 352, 288, bpp}, {pic.data(), pic.size(), w, h, bpp});
        // The top-left pixel is lit, the last one too (nothing follows it).
        size_t top_left = DibStride(w, bpp) * size_t(h - 1);
        EXPECT_EQ(0xff, pic[top_left]);
        EXPECT_EQ(0xff, pic[pic.size() - 1]);
    }
    // A buffer shorter than its stated height.
    std::vector<uint8_t> short_pic(DibStride(352, bpp) * 10, 0x10);
    // The picture claims 288 rows but has memory for ten. Nothing is compared afterwards: the
    // check is that ASan sees no access beyond the ten rows.
    OverlaySurface({surf.data(), surf.size(), 352, 288, bpp}, {short_pic.data(), short_pic.size(), 352, 288, bpp});
}

TEST(PictureBits, SnapshotClippedToActualData) {
    const int W = 352, H = 288;
    std::vector<uint8_t> pic(size_t(W) * H * 4);
    // Neighbouring bytes differ, so a copy shifted by a few bytes would not compare equal.
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(i * 7);
    Snapshot s;
    CaptureSnapshot({pic.data(), pic.size(), W, H, 32}, pic.size(), &s);
    EXPECT_EQ(W, s.width);
    EXPECT_EQ(H, s.height);
    EXPECT_EQ(pic, s.bits);
    // The data ends five bytes into row 101. That partial row is dropped and the height falls to
    // 100, so height and bits still agree.
    CaptureSnapshot({pic.data(), pic.size(), W, H, 32}, size_t(W) * 4 * 100 + 5, &s);
    EXPECT_EQ(100, s.height);
    EXPECT_EQ(size_t(W) * 4 * 100, s.bits.size());
}

TEST(PictureBits, BmpHeader) {
    uint8_t h[kBmpHeaderSize];
    BuildBmpHeader(352, 288, 32, 352 * 288 * 4, h);
    EXPECT_EQ('B', h[0]);
    EXPECT_EQ('M', h[1]);
    // The file size covers the headers, 14 + 40 = 54 bytes, and 352 * 288 * 4 = 405504 bytes of
    // pixels.
    EXPECT_EQ(54u + 405504u, media::GetU32LE(h + 2));
    EXPECT_EQ(0u, media::GetU32LE(h + 6));
    EXPECT_EQ(54u, media::GetU32LE(h + 10));
    EXPECT_EQ(40u, media::GetU32LE(h + 14));
    EXPECT_EQ(352u, media::GetU32LE(h + 18));
    // A positive height says that the rows are stored from the bottom up, as in the buffers above.
    EXPECT_EQ(288u, media::GetU32LE(h + 22));
    EXPECT_EQ(1, media::GetU16LE(h + 26));
    EXPECT_EQ(32, media::GetU16LE(h + 28));
    // The rest stays zero: no compression, and an image size that may be left at 0 for
    // uncompressed pixels.
    for (int i = 30; i < 54; ++i) EXPECT_EQ(0, h[i]) << i;
}

}  // namespace
