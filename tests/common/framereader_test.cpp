/*
 * Drives FrameReader over byte sources that deliver their data whole, in small chunks, in bursts
 * or in segments, and checks which frames come out and how many bytes were skipped before them.
 * The reader pulls bytes from the source into its own buffer, searches for the frame marker and
 * copies one payload per Next call into the caller's buffer. A read that returns 0 can be a pause
 * as well as the end, so unfinished frames must survive it. The rest covers the reader's other
 * entry points: recording through a tap, preloading, resynchronising and clearing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "media/common/framereader.h"
#include "tests/common/stream_builder.h"

namespace {

using media::FrameReader;
using testing_stream::Append;
using testing_stream::Frame;

// One delivered frame with its own copy of the payload, since ReadAll reuses its buffer for the
// next frame. skipped is the reader's count as it stood right after that frame.
struct Got {
    media::FRAME_HEADER header;
    std::vector<uint8_t> payload;
    uint64_t skipped;
};

// Collects frames until Next returns something other than kFrame. A frame whose payload exceeds
// capacity leaves no entry; it shows only in the skipped count of the frame after it.
std::vector<Got> ReadAll(FrameReader& reader, size_t capacity = media::kFrameBufferSize) {
    std::vector<Got> got;
    std::vector<uint8_t> buf(capacity);
    for (;;) {
        media::FRAME_HEADER h;
        if (reader.Next(&h, nullptr, buf.data(), capacity) != FrameReader::kFrame) break;
        got.push_back(Got{h, std::vector<uint8_t>(buf.begin(), buf.begin() + h.length), reader.skipped()});
    }
    return got;
}

// Bytes without any 55 AA AA 55 in them.
std::vector<uint8_t> Junk(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> out(n);
    // The modulo keeps each byte below 0x50, so neither 0x55 nor 0xAA can occur.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((seed + i * 7) % 0x50);
    return out;
}

// A stream of audio frames, a key frame, dependent pictures and an index
// frame: about 7.7 KB, so its last frames lie within the last 2048 bytes.
std::vector<uint8_t> SampleStream(std::vector<std::vector<uint8_t>>* frames) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 40; ++i) {
        // The test for key frames comes first, so 0 and 30 are key frames although they divide by
        // 3. The growing lengths and times make each key frame distinct.
        auto f = i % 10 == 0 ? Frame(media::kFrameKey, 700 + i, 1000 + i, uint8_t(i % 16), uint8_t(i))
                 : i % 3 == 0 ? Frame(media::kFrameIndex, media::kIndexPayloadSize, 1000 + i)
                              : Frame(media::kFrameAudio, 164, 1000 + i, 0, uint8_t(i));
        frames->push_back(f);
        Append(&s, f);
    }
    return s;
}

void ExpectFrames(const std::vector<Got>& got, const std::vector<std::vector<uint8_t>>& frames) {
    // Stops here on a wrong count, because the loop indexes both lists with the same i.
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        media::FRAME_HEADER h;
        ASSERT_TRUE(media::DecodeFrameHeader(frames[i].data(), frames[i].size(), &h));
        EXPECT_EQ(got[i].header.type, h.type) << i;
        EXPECT_EQ(got[i].header.time, h.time) << i;
        EXPECT_EQ(got[i].header.channel, h.channel) << i;
        ASSERT_EQ(got[i].payload.size(), h.length) << i;
        EXPECT_TRUE(std::equal(got[i].payload.begin(), got[i].payload.end(),
                               frames[i].begin() + media::kFrameHeaderSize))
            << i;
    }
}

TEST(FrameReader, DeliversEveryFrameIncludingTheTail) {
    std::vector<std::vector<uint8_t>> frames;
    auto stream = SampleStream(&frames);
    ASSERT_GT(stream.size(), 3 * FrameReader::kBufferSize);
    // The most bytes one read may hand out. With 1, each marker, header and payload arrives in
    // pieces; SIZE_MAX sets no limit.
    for (size_t chunk : {size_t(1), size_t(7), size_t(1000), size_t(2048), SIZE_MAX}) {
        SCOPED_TRACE(chunk);
        media::MemorySource src(stream.data(), stream.size(), chunk);
        FrameReader reader(src);
        auto got = ReadAll(reader);
        ExpectFrames(got, frames);
        for (const Got& g : got) EXPECT_EQ(g.skipped, 0u);
    }
}

// The whole stream is 116 bytes, so the reader must not wait for a full buffer before it delivers.
TEST(FrameReader, StreamShorterThanTheBufferIsDelivered) {
    auto f = Frame(media::kFrameKey, 100, 5);
    media::MemorySource src(f.data(), f.size());
    FrameReader reader(src);
    auto got = ReadAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.length, 100);
    EXPECT_EQ(got[0].header.time, 5u);
}

TEST(FrameReader, StreamJoinedMidFrameStartsAtTheFirstMagic) {
    auto first = Frame(media::kFrameVideo1, 300, 1, 0, 9);
    auto second = Frame(media::kFrameAudio, 164, 2);
    // Drops the header and 104 payload bytes of a 316-byte frame. The 196 bytes left have no
    // marker of their own and are counted as skipped.
    std::vector<uint8_t> s(first.begin() + 120, first.end());  // the end of a frame
    Append(&s, second);
    media::MemorySource src(s.data(), s.size());
    FrameReader reader(src);
    auto got = ReadAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.time, 2u);
    EXPECT_EQ(got[0].skipped, first.size() - 120);
}

TEST(FrameReader, MagicSplitAcrossTwoReadsIsFound) {
    for (size_t split = 1; split <= 3; ++split) {
        SCOPED_TRACE(split);
        // The junk ends split bytes before the buffer size, so the first read ends with 1, 2 or 3
        // bytes of the marker. The reader has to keep them while it drops the junk, or the frame
        // is lost.
        auto s = Junk(FrameReader::kBufferSize - split);
        Append(&s, Frame(media::kFrameKey, 50, 77));
        media::MemorySource src(s.data(), s.size(), FrameReader::kBufferSize);
        FrameReader reader(src);
        auto got = ReadAll(reader);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].header.time, 77u);
        EXPECT_EQ(got[0].skipped, FrameReader::kBufferSize - split);
    }
}

TEST(FrameReader, ZeroLengthHeaderIsSkipped) {
    std::vector<uint8_t> s;
    Append(&s, Frame(media::kFrameKey, 40, 1));
    // A valid marker with a length of 0. The reader passes over the 16 header bytes and goes on to
    // the next frame, whose skipped count includes them.
    Append(&s, Frame(media::kFrameVideo1, 0, 2));
    Append(&s, Frame(media::kFrameVideo2, 40, 3));
    media::MemorySource src(s.data(), s.size());
    FrameReader reader(src);
    auto got = ReadAll(reader);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header.time, 1u);
    EXPECT_EQ(got[1].header.time, 3u);
    EXPECT_EQ(got[1].skipped, media::kFrameHeaderSize);
}

TEST(FrameReader, NoMagicEndsWithoutAFrame) {
    auto s = Junk(10000);
    media::MemorySource src(s.data(), s.size(), 333);
    FrameReader reader(src);
    media::FRAME_HEADER h;
    // A value to recognise later: when no frame is found, the caller's header must stay as it was.
    h.time = 0xDEADBEEF;
    uint8_t payload[16] = {};
    EXPECT_EQ(reader.Next(&h, nullptr, payload, sizeof payload), FrameReader::kEnd);
    EXPECT_EQ(h.time, 0xDEADBEEFu);
    // Three bytes could be the start of a marker, so they are held back and not counted as
    // skipped.
    EXPECT_EQ(reader.skipped(), 10000u - 3);  // the last three bytes wait for more
    EXPECT_EQ(reader.Next(&h, nullptr, payload, sizeof payload), FrameReader::kEnd);
}

TEST(FrameReader, EmptySourceEnds) {
    media::MemorySource src(nullptr, 0);
    FrameReader reader(src);
    // Null pointers will do here, as there is no frame to store.
    EXPECT_EQ(reader.Next(nullptr, nullptr, nullptr, 0), FrameReader::kEnd);
}

TEST(FrameReader, PartialFrameAtTheEndIsNotDelivered) {
    std::vector<uint8_t> s;
    Append(&s, Frame(media::kFrameKey, 40, 1));
    auto cut = Frame(media::kFrameVideo1, 500, 2);
    // The header and 284 of the 500 payload bytes are there. The length field announces more than
    // the stream holds, so the frame may not be handed out short.
    s.insert(s.end(), cut.begin(), cut.begin() + 300);
    media::MemorySource src(s.data(), s.size());
    FrameReader reader(src);
    auto got = ReadAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.time, 1u);
}

TEST(FrameReader, PayloadLargerThanCapacityIsSkipped) {
    std::vector<uint8_t> s;
    Append(&s, Frame(media::kFrameKey, 3000, 1));
    Append(&s, Frame(media::kFrameAudio, 164, 2));
    // One byte more than the capacity passed below, the smallest payload that must be refused.
    Append(&s, Frame(media::kFrameKey, 2049, 3));
    Append(&s, Frame(media::kFrameAudio, 164, 4));
    media::MemorySource src(s.data(), s.size());
    FrameReader reader(src);
    // The 64 bytes beyond the stated capacity are guards that show any overrun.
    std::vector<uint8_t> buf(2048 + 64, 0xCC);
    media::FRAME_HEADER h;
    ASSERT_EQ(reader.Next(&h, nullptr, buf.data(), 2048), FrameReader::kFrame);
    EXPECT_EQ(h.time, 2u);
    EXPECT_EQ(reader.skipped(), 16u + 3000);
    ASSERT_EQ(reader.Next(&h, nullptr, buf.data(), 2048), FrameReader::kFrame);
    EXPECT_EQ(h.time, 4u);
    // The count starts again for each delivered frame: 2065 here, without the 3016 bytes passed
    // over before the previous one.
    EXPECT_EQ(reader.skipped(), 16u + 2049);
    for (size_t i = 2048; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xCC) << i;
    EXPECT_EQ(reader.Next(&h, nullptr, buf.data(), 2048), FrameReader::kEnd);
}

TEST(FrameReader, LargestPayloadFitsTheFrameBuffer) {
    auto big = Frame(media::kFrameKey, media::kMaxFramePayload, 9, 3, 0x40);
    std::vector<uint8_t> s(big);
    Append(&s, Frame(media::kFrameVideo1, 10, 10));
    media::MemorySource src(s.data(), s.size(), 4096);
    FrameReader reader(src);
    std::vector<uint8_t> buf(media::kFrameBufferSize);
    media::FRAME_HEADER h;
    uint8_t raw[16];
    ASSERT_EQ(reader.Next(&h, raw, buf.data(), buf.size()), FrameReader::kFrame);
    EXPECT_EQ(h.length, media::kMaxFramePayload);
    // The optional second argument receives the 16 header bytes exactly as they were in the
    // stream.
    EXPECT_EQ(0, std::memcmp(raw, big.data(), 16));
    EXPECT_EQ(0, std::memcmp(buf.data(), big.data() + 16, media::kMaxFramePayload));
    ASSERT_EQ(reader.Next(&h, raw, buf.data(), buf.size()), FrameReader::kFrame);
    EXPECT_EQ(h.time, 10u);
}

// A live source: scripted bursts with "nothing for now" between them.
class BurstSource : public media::ByteSource {
public:
    void Add(std::vector<uint8_t> burst) { bursts_.push_back(std::move(burst)); }
    size_t Read(uint8_t* dst, size_t n) override {
        ++reads_;
        // An emptied burst stays at the front as a mark of the gap. The next read removes it and
        // returns 0, so a burst is never joined to the following one in a single read.
        if (bursts_.empty() || bursts_.front().empty()) {
            if (!bursts_.empty()) bursts_.pop_front();
            return 0;
        }
        auto& b = bursts_.front();
        size_t take = std::min(n, b.size());
        std::memcpy(dst, b.data(), take);
        b.erase(b.begin(), b.begin() + long(take));
        if (b.empty()) bursts_.front().clear();  // the next read reports the gap
        return take;
    }
    int reads_ = 0;

private:
    std::deque<std::vector<uint8_t>> bursts_;
};

TEST(FrameReader, LiveSourceContinuesAPartialFrameAfterAGap) {
    auto a = Frame(media::kFrameKey, 100, 1);
    auto b = Frame(media::kFrameVideo1, 200, 2, 0, 0x31);
    std::vector<uint8_t> burst1(a);
    // The first burst holds all of a, and of b the header and 34 payload bytes.
    burst1.insert(burst1.end(), b.begin(), b.begin() + 50);
    BurstSource src;
    src.Add(burst1);
    src.Add(std::vector<uint8_t>(b.begin() + 50, b.end()));
    FrameReader reader(src);
    uint8_t buf[1024];
    media::FRAME_HEADER h;
    ASSERT_EQ(reader.Next(&h, nullptr, buf, sizeof buf), FrameReader::kFrame);
    EXPECT_EQ(h.time, 1u);
    // The second burst arrives after the reader was told "nothing for now".
    ASSERT_EQ(reader.Next(&h, nullptr, buf, sizeof buf), FrameReader::kFrame);
    EXPECT_EQ(h.time, 2u);
    EXPECT_EQ(0, std::memcmp(buf, b.data() + 16, 200));
    // Also shows that nothing of b was left behind in the buffer to be taken for another frame.
    EXPECT_EQ(reader.Next(&h, nullptr, buf, sizeof buf), FrameReader::kEnd);
}

TEST(FrameReader, BufferedFramesNeedNoFurtherReads) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 5; ++i) Append(&s, Frame(media::kFrameAudio, 164, uint32_t(i)));
    BurstSource src;
    src.Add(s);
    FrameReader reader(src);
    // All five frames, 900 bytes, come in one burst, so the later Next calls have to be served
    // from the reader's buffer.
    auto got = ReadAll(reader);
    EXPECT_EQ(got.size(), 5u);
    // One read brought the bytes, one found the gap, one more confirmed the end.
    EXPECT_LE(src.reads_, 3);
}

// A socket as the live player reads it: each read hands out the next chunk
// that arrived; a read with nothing left is where a socket would wait for the
// bytes behind the frame.
class SocketLikeSource : public media::ByteSource {
public:
    explicit SocketLikeSource(std::vector<std::vector<uint8_t>> chunks) : chunks_(chunks.begin(), chunks.end()) {}
    size_t Read(uint8_t* dst, size_t n) override {
        // Chunks follow one another without a 0 between them. A read counts as waiting only when
        // all of them have been handed out, where a real socket would block.
        if (chunks_.empty()) {
            waited_ = true;
            return 0;
        }
        auto& c = chunks_.front();
        size_t take = std::min(n, c.size());
        std::memcpy(dst, c.data(), take);
        c.erase(c.begin(), c.begin() + long(take));
        // Removed as soon as it is drained; an empty chunk left at the front would return 0 and
        // look like a pause.
        if (c.empty()) chunks_.pop_front();
        return take;
    }
    bool waited_ = false;

private:
    std::deque<std::vector<uint8_t>> chunks_;
};

TEST(FrameReader, LiveFrameIsDeliveredWithoutWaitingForTheBytesBehindIt) {
    auto p = Frame(media::kFrameVideo1, 70, 7, 0, 0x10);
    auto key = Frame(media::kFrameKey, 3000, 8, 0, 0x20);
    auto next = Frame(media::kFrameVideo1, 1500, 9);
    std::vector<uint8_t> two(p);
    // 86 and 180 bytes in one chunk: the second frame must come from the buffer.
    Append(&two, Frame(media::kFrameAudio, 164, 10));
    std::vector<uint8_t> p_and_part(p);
    // The next frame has 1516 bytes and only 1000 have arrived. The reader must hand out the first
    // picture without trying to complete the second.
    p_and_part.insert(p_and_part.end(), next.begin(), next.begin() + 1000);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> chunks;  // as they arrive
        std::vector<uint32_t> times;                // the frames due without a wait
    } cases[] = {
        {"one small picture", {p}, {7}},
        {"a picture and under 2 KB of the next", {p_and_part}, {7}},
        {"two frames in one arrival", {two}, {7, 10}},
        {"a picture larger than the buffer in segments", {{key.begin(), key.begin() + 1460},
                                                          {key.begin() + 1460, key.begin() + 2920},
                                                          {key.begin() + 2920, key.end()}}, {8}},
    };
    for (const Case& c : cases) {
        SocketLikeSource src(c.chunks);
        FrameReader reader(src);
        std::vector<uint8_t> buf(media::kFrameBufferSize);
        // Calls Next just once for each frame due, since one call more would rightly have to wait.
        for (uint32_t t : c.times) {
            media::FRAME_HEADER h;
            ASSERT_EQ(reader.Next(&h, nullptr, buf.data(), buf.size()), FrameReader::kFrame) << c.what;
            EXPECT_EQ(h.time, t) << c.what;
            // Checked after each frame: a reader that first tried to fill its buffer would return
            // the right frame, but only after waiting.
            EXPECT_FALSE(src.waited_) << c.what << ": frame " << t;
        }
    }
}

// Appends whatever the tap is given, so the result can be compared with the frames as one run of
// bytes, however the reader divides its calls.
class Recorder : public media::FrameTap {
public:
    void OnFrameBytes(const uint8_t* data, size_t n) override { bytes.insert(bytes.end(), data, data + n); }
    std::vector<uint8_t> bytes;
};

TEST(FrameReader, TapSeesEveryFrameByteForByte) {
    std::vector<uint8_t> s = Junk(77);
    std::vector<uint8_t> expected;
    // Only whole frames go into expected. The junk in front and the zero-length header further on
    // are in the stream alone.
    for (auto f : {Frame(media::kFrameKey, 3000, 1), Frame(media::kFrameAudio, 164, 2),
                   Frame(media::kFrameFileHeader, 128, 0)}) {
        Append(&s, f);
        Append(&expected, f);
    }
    Append(&s, Frame(media::kFrameVideo1, 0, 3));  // damaged: not recorded
    auto last = Frame(media::kFrameVideo2, 20, 4);
    Append(&s, last);
    Append(&expected, last);
    media::MemorySource src(s.data(), s.size(), 500);
    FrameReader reader(src);
    Recorder rec;
    // Set before the first Next, as the frames are to be recorded from the very first one.
    reader.SetTap(&rec);
    // The capacity of 2048 refuses the 3000-byte payload to the caller, yet the tap must still
    // receive that frame whole. Recording does not depend on the size of the caller's buffer.
    auto got = ReadAll(reader, 2048);
    EXPECT_EQ(got.size(), 3u);  // the 3000-byte frame is too large for the caller
    EXPECT_EQ(rec.bytes, expected);
}

TEST(FrameReader, PreloadedHeaderIsReadOnFromTheSource) {
    // As a jump does: 16 bytes read at a position, kept, then reading goes on.
    auto f = Frame(media::kFrameKey, 900, 42);
    media::MemorySource src(f.data(), f.size());
    uint8_t first[16];
    ASSERT_EQ(src.Read(first, 16), 16u);
    FrameReader reader(src);
    // The source already stands 16 bytes on. Without these bytes the reader would start inside the
    // payload, find no marker and deliver nothing.
    reader.Preload(first, 16);
    EXPECT_EQ(reader.buffered(), 16u);
    auto got = ReadAll(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header.time, 42u);
    EXPECT_EQ(got[0].payload.size(), 900u);
}

TEST(FrameReader, ResynchroniseReportsTheBytesSkipped) {
    auto s = Junk(5000);
    Append(&s, Frame(media::kFrameKey, 10, 1));
    media::MemorySource src(s.data(), s.size(), 1500);
    FrameReader reader(src);
    uint64_t skipped = 0;
    // Finds the marker without consuming the frame: afterwards the marker stands at the start of
    // the buffer, ready for Next.
    ASSERT_TRUE(reader.Resynchronise(&skipped));
    EXPECT_EQ(skipped, 5000u);
    ASSERT_GE(reader.buffered(), 4u);
    EXPECT_TRUE(media::HasFrameMagic(reader.buffer()));

    auto none = Junk(3000);
    media::MemorySource src2(none.data(), none.size());
    FrameReader reader2(src2);
    EXPECT_FALSE(reader2.Resynchronise(&skipped));
    // On failure the count is still set, less the last three bytes, which could begin a marker.
    EXPECT_EQ(skipped, 3000u - 3);
}

TEST(FrameReader, ClearForgetsBufferedBytes) {
    std::vector<uint8_t> s;
    Append(&s, Frame(media::kFrameKey, 10, 1));
    Append(&s, Frame(media::kFrameKey, 10, 2));
    media::MemorySource src(s.data(), s.size());
    FrameReader reader(src);
    uint8_t buf[16];
    media::FRAME_HEADER h;
    ASSERT_EQ(reader.Next(&h, nullptr, buf, sizeof buf), FrameReader::kFrame);
    // The frame with time 2 may already be in the buffer. Seeking the source alone would not
    // remove it, and it would come out ahead of the bytes read from the new position.
    reader.Clear();
    src.Seek(0);
    ASSERT_EQ(reader.Next(&h, nullptr, buf, sizeof buf), FrameReader::kFrame);
    // Time 1 again shows that reading restarted from the source's new position.
    EXPECT_EQ(h.time, 1u);
}

}  // namespace
