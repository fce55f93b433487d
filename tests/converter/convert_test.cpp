// The conversion of stream files to AVI files, read back chunk by chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/convert.h"
#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "tests/converter/riffwalk.h"
#include "tests/support/files.h"

namespace {

using converter::ConvertStreamFile;
using riffwalk::Four;
using riffwalk::U16;
using riffwalk::U32;

// Builds one stream frame, the encoded header followed by the payload. The header's length field
// has 16 bits, so a payload may hold at most 65535 bytes; the largest one used here has 60000.
std::string Frame(uint8_t type, uint32_t time, const std::vector<uint8_t>& payload) {
    media::FRAME_HEADER h;
    h.type = type;
    h.time = time;
    h.length = uint16_t(payload.size());
    uint8_t head[media::kFrameHeaderSize];
    media::EncodeFrameHeader(h, head);
    return std::string(reinterpret_cast<const char*>(head), sizeof head) +
           std::string(payload.begin(), payload.end());
}

// A pattern that depends on the seed, so payloads can be told apart when they are read back. Each
// byte is 7 more than the one before, modulo 256: seed 1 gives 1, 8, 15 and so on.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

// An ADPCM block of the usual 164 bytes with the given step index byte.
std::vector<uint8_t> AudioBlock(uint8_t index_byte, uint8_t seed) {
    std::vector<uint8_t> b = Bytes(164, seed);
    // The first four bytes are the block's header: the starting sample 0x0210 in little-endian
    // order, the step index and a zero. The other 160 bytes hold two 4-bit codes each, which makes
    // 320 samples.
    b[0] = 0x10;
    b[1] = 0x02;
    b[2] = index_byte;
    b[3] = 0;
    return b;
}

// The sound expected in the AVI file for a block: 16-bit samples, low byte first. A block of 164
// bytes gives 2 * 160 = 320 samples, so 640 bytes. The index byte is read as signed, which matters
// for values from 0x80 up.
std::vector<uint8_t> Pcm(const std::vector<uint8_t>& block) {
    std::vector<int16_t> s(2 * (block.size() - 4));
    media::AdpcmDecodeBlock(block.data(), block.size(), s.data(), s.size(), media::AdpcmIndexByte::kSigned);
    std::vector<uint8_t> out;
    for (int16_t v : s) {
        out.push_back(uint8_t(uint16_t(v)));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return out;
}

// A caption as its chunk holds it, with the ending zero counted in the chunk's size.
std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Chunks of one stream ("00", "01"...), in order.
std::vector<riffwalk::Chunk> Of(const riffwalk::Avi& avi, const std::string& stream) {
    std::vector<riffwalk::Chunk> out;
    for (const riffwalk::Chunk& c : avi.chunks) {
        // Only the two stream digits are compared, so the chunk kind after them ("dc", "wb" or
        // "tx") plays no part.
        if (c.id.compare(0, 2, stream) == 0) out.push_back(c);
    }
    return out;
}

// Gives each test a temporary folder, a way to write a source file into it and a conversion whose
// result is checked for sound structure before the test looks at the contents.
class Convert : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = temp_.File(name);
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return path;
    }
    // Converts to the same out.avi each time, so a second run in one test replaces the first one's
    // file. The checks here are EXPECTs: a broken file is reported and still returned, and callers
    // that index into it assert the sizes they need first.
    riffwalk::Avi Run(const std::string& source, int expected = 0) {
        const std::string out = temp_.File("out.avi");
        EXPECT_EQ(ConvertStreamFile(source.c_str(), out.c_str()), expected);
        riffwalk::Avi avi = riffwalk::Read(out);
        EXPECT_EQ(avi.error, "");
        EXPECT_TRUE(avi.riff_size_matches);
        // Every chunk is indexed where it lies, with its size.
        EXPECT_EQ(avi.index.size(), avi.chunks.size());
        // Bounded by both sizes, so a missing index entry or chunk shows as a failed check above
        // and not as a read past the end.
        for (size_t i = 0; i < avi.index.size() && i < avi.chunks.size(); ++i) {
            EXPECT_EQ(avi.index[i].id, avi.chunks[i].id);
            EXPECT_EQ(avi.index[i].offset, avi.chunks[i].offset);
            EXPECT_EQ(avi.index[i].size, avi.chunks[i].data.size());
        }
        return avi;
    }
    testsupport::TempFolder temp_{"kx-convert"};
};

// In these names the last two digits carry sound and rate together: the lowest bit is the sound,
// the rest picks the divisor. 03 is sound with 3 >> 1 = 1, half rate; 04 is no sound with 4 >> 1 =
// 2, a quarter; 06 gives 3, which is no known rate and falls back to 1. The row with a folder
// named like a recording shows that only the last path component counts.
TEST(ConvertName, ParametersComeFromTheNameOnly) {
    struct Case {
        const char* path;
        int ntsc, wide, divisor, audio;
    } cases[] = {
        {"garbage.mp4", 0, 0, 1, 0},
        {"20260101-120000-01000000.mp4", 0, 0, 1, 0},
        {"20260101-120000-01000003.mp4", 0, 0, 2, 1},   // field 10 = 3: audio, half rate
        {"C:\\rec\\20260101-120000-01170000.mp4", 1, 0, 1, 0},  // 17: standard 1 in the high nibble
        {"/x/y/20260101-120000-16021604.mp4", 0, 1, 4, 0},
        {"20260101-120000-0132", 0, 0, 1, 0},          // ends before fields 9 and 10
        {"dir-20260101-120000-01170003.mp4/20260101-120000-01000001.mp4", 0, 0, 1, 1},
        // Rates past a quarter are not the recorder's: full rate.
        {"20260101-120000-01000005.mp4", 0, 0, 4, 1},
        {"20260101-120000-01000006.mp4", 0, 0, 1, 0},
        {"20260101-120000-01000062.mp4", 0, 0, 1, 0},
        {"20260101-120000-01000099.mp4", 0, 0, 1, 1},
    };
    // The path is added to each message because the cases share the same four checks.
    for (const Case& c : cases) {
        const converter::StreamParams p = converter::ParseStreamFileName(c.path);
        EXPECT_EQ(p.ntsc, c.ntsc) << c.path;
        EXPECT_EQ(p.wide, c.wide) << c.path;
        EXPECT_EQ(p.divisor, c.divisor) << c.path;
        EXPECT_EQ(p.audio, c.audio) << c.path;
    }
}

// The two pairs sit on either side of a new year. 2000 is a leap year, so 2001 begins after 366 *
// 86400 = 31622400 seconds. The five years to 2005 hold two leap years, 1827 days or 157852800
// seconds.
TEST(ConvertName, CaptionsCountFromTheYear2000) {
    EXPECT_EQ(converter::CaptionOf(157852799), "VEMA (R) 2004-12-31 23:59:59");
    EXPECT_EQ(converter::CaptionOf(157852800), "VEMA (R) 2005-01-01 00:00:00");
    EXPECT_EQ(converter::CaptionOf(31622399), "VEMA (R) 2000-12-31 23:59:59");
    EXPECT_EQ(converter::CaptionOf(31622400), "VEMA (R) 2001-01-01 00:00:00");
}

// One key frame is enough to fill the headers: it makes one picture and one caption, and the sound
// stream stays at length 0 although it is declared. The expected values are read at fixed byte
// offsets, so a field that moves is noticed as well as one that changes.
TEST_F(Convert, HeadersFollowTheStreamTable) {
    // NTSC, 704 wide, audio and half rate.
    const riffwalk::Avi avi = Run(Write("20260101-120000-01171603.mp4", Frame(0, 5, Bytes(100, 1))));
    ASSERT_EQ(avi.streams.size(), 3u);
    ASSERT_EQ(avi.avih.size(), 56u);
    // Half rate doubles the time of a frame: 2000000 / 30 = 66666 in whole microseconds. The
    // stream headers say the same as scale 2 and rate 30.
    EXPECT_EQ(U32(avi.avih, 0), 2u * 1000000u / 30u);  // microseconds a frame
    EXPECT_EQ(U32(avi.avih, 12), 0x10u);              // has an index
    EXPECT_EQ(U32(avi.avih, 16), 1u);                 // video frames
    EXPECT_EQ(U32(avi.avih, 24), 3u);
    EXPECT_EQ(U32(avi.avih, 32), 704u);
    EXPECT_EQ(U32(avi.avih, 36), 240u);

    struct Expect {
        const char *type, *handler;
        uint32_t scale, rate, start, length;
        std::vector<uint8_t> format;
    };
    // PCM, one channel, 0x1F40 = 8000 samples a second, 0x3E80 = 16000 bytes a second, 2 bytes a
    // sample, 16 bits. The extra size is 0, and two more zero bytes bring the format to 20 bytes.
    const std::vector<uint8_t> wave = {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bih(40, 0);
    // Offset and value of each byte that is not zero. The width is 0xC0 + 2 * 256 = 704, and the 1
    // at offset 22 makes the image size 65536.
    const uint8_t bih_set[][2] = {{0, 40}, {4, 0xC0}, {5, 2}, {8, 240}, {12, 1}, {16, 'D'}, {17, 'I'}, {18, 'V'},
                                  {19, 'X'}, {22, 1}};
    for (const auto& s : bih_set) bih[s[0]] = s[1];
    // In stream order, which is also the order of the chunk numbers 00, 01 and 02. Pictures and
    // captions start at 1 and share scale and rate, so a caption keeps to its picture; the sound
    // starts at 0.
    const Expect expect[] = {
        {"auds", "WAVE", 1, 8000, 0, 0, wave},
        {"vids", "DIVX", 2, 30, 1, 1, bih},
        {"txts", "DIVX", 2, 30, 1, 1, {4, 0, 0, 0}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expect[i].type);
        const std::vector<uint8_t>& h = avi.streams[i].strh;
        ASSERT_EQ(h.size(), 56u);
        EXPECT_EQ(Four(h, 0), expect[i].type);
        EXPECT_EQ(Four(h, 4), expect[i].handler);
        EXPECT_EQ(U32(h, 8), 0u);   // flags
        EXPECT_EQ(U32(h, 12), 0u);  // priority, language
        EXPECT_EQ(U32(h, 16), 0u);  // initial frames
        EXPECT_EQ(U32(h, 20), expect[i].scale);
        EXPECT_EQ(U32(h, 24), expect[i].rate);
        EXPECT_EQ(U32(h, 28), expect[i].start);
        EXPECT_EQ(U32(h, 32), expect[i].length);
        EXPECT_EQ(U32(h, 36), 0u);  // suggested buffer size
        EXPECT_EQ(U32(h, 40), 0u);  // quality
        EXPECT_EQ(U32(h, 44), 0u);  // sample size: a chunk is a sample
        for (size_t k = 48; k < 56; ++k) EXPECT_EQ(h[k], 0) << k;
        EXPECT_EQ(avi.streams[i].strf, expect[i].format);
    }
    EXPECT_EQ(Four(avi.streams[1].strf, 16), "DIVX");
    EXPECT_EQ(U32(avi.streams[1].strf, 20), 65536u);
}

// One stream with each kind of frame the converter has to take, drop or skip. Types 0, 1 and 2 are
// pictures, with 0 the key frame, and 3 is sound. Nothing counts before the first key frame, and
// after it four pictures, three sound samples and three captions are expected.
TEST_F(Convert, VideoSoundAndCaptionsLandAtTheirSampleNumbers) {
    const std::vector<uint8_t> key1 = Bytes(300, 1), p1 = Bytes(70, 2), p2 = Bytes(71, 3), key2 = Bytes(60000, 4);
    const std::vector<uint8_t> a1 = AudioBlock(0xFB, 9);  // step index -5: used as 0
    const std::vector<uint8_t> a2 = AudioBlock(100, 8);   // 100: used as 88
    std::string s(256, 'G');                               // a download header or garbage in front
    s += Frame(3, 99, AudioBlock(5, 1));                   // before the first key frame: dropped
    s += Frame(1, 99, Bytes(50, 5));                       // dropped
    s += Frame(0, 100, key1);
    s += Frame(1, 100, p1);                                // same second: no caption
    s += Frame(3, 100, a1);
    s += Frame(5, 100, Bytes(28, 6));                      // index frame: dropped
    s += Frame(3, 100, Bytes(4105, 7));                    // 4 x 4101 bytes of sound: too large
    s += Frame(3, 101, a2);
    s += Frame(2, 0, {});                                  // zero length: skipped
    // Has no frame header, so the search must find the next frame behind it.
    s += "garbage between frames";
    s += Frame(2, 101, p2);
    s += Frame(6, 101, Bytes(128, 8));                     // file header frame: dropped
    // The frame ends exactly where the file does, so a reader that wants more bytes behind a frame
    // would lose it.
    s += Frame(0, 102, key2);                              // the file's last bytes
    const riffwalk::Avi avi = Run(Write("20260101-120000-01000001.mp4", s));
    ASSERT_EQ(avi.streams.size(), 3u);

    // The name ends in 01, so the sound takes stream 00 and moves the pictures to 01 and the
    // captions to 02.
    const auto video = Of(avi, "01"), text = Of(avi, "02"), audio = Of(avi, "00");
    ASSERT_EQ(video.size(), 4u);
    EXPECT_EQ(video[0].data, key1);
    EXPECT_EQ(video[1].data, p1);
    EXPECT_EQ(video[2].data, p2);
    EXPECT_EQ(video[3].data, key2);
    EXPECT_EQ(video[0].id, "01dc");

    // Text sample n goes with video sample n; seconds without a new time are empty.
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[0].data, Text("VEMA (R) 2000-01-01 00:01:40"));
    EXPECT_TRUE(text[1].data.empty());
    EXPECT_EQ(text[2].data, Text("VEMA (R) 2000-01-01 00:01:41"));
    EXPECT_EQ(text[3].data, Text("VEMA (R) 2000-01-01 00:01:42"));

    // The oversized block keeps its sample number as an empty chunk.
    ASSERT_EQ(audio.size(), 3u);
    EXPECT_EQ(audio[0].data, Pcm(a1));
    EXPECT_EQ(audio[0].data.size(), 640u);
    EXPECT_TRUE(audio[1].data.empty());
    EXPECT_EQ(audio[2].data, Pcm(a2));
    // Checks the expectation itself: Pcm() must clamp the step index, or the comparisons above
    // would only show that both sides err alike. 0xFB is -5 as a signed byte and has to decode
    // like 0.
    std::vector<uint8_t> a1_at_zero = a1;
    a1_at_zero[2] = 0;
    EXPECT_EQ(Pcm(a1), Pcm(a1_at_zero));
    std::vector<uint8_t> a2_at_top = a2;
    a2_at_top[2] = 88;
    EXPECT_EQ(Pcm(a2), Pcm(a2_at_top));

    for (size_t i = 0; i < avi.index.size(); ++i) {
        const std::string& id = avi.index[i].id;
        // Key pictures and captions with text carry the key frame flag 0x10. Sound, other pictures
        // and empty chunks carry none.
        const bool key = (id == "01dc" && (avi.chunks[i].data == key1 || avi.chunks[i].data == key2)) ||
                         (id == "02tx" && !avi.chunks[i].data.empty());
        EXPECT_EQ(avi.index[i].flags, key ? 0x10u : 0u) << i << " " << id;
    }
    // The lengths count empty chunks too: three sound samples with the oversized one, and four
    // captions with the empty one.
    EXPECT_EQ(U32(avi.streams[0].strh, 32), 3u);
    EXPECT_EQ(U32(avi.streams[1].strh, 32), 4u);
    EXPECT_EQ(U32(avi.streams[2].strh, 32), 4u);
}

// With 00 at the end of the name the same kinds of frames give two streams. The numbers close up,
// so pictures are 00 and captions 01.
TEST_F(Convert, WithoutAudioTheSoundIsNeitherWrittenNorAStream) {
    std::string s = Frame(0, 10, Bytes(40, 1)) + Frame(3, 10, AudioBlock(0, 2)) + Frame(1, 10, Bytes(30, 3));
    const riffwalk::Avi avi = Run(Write("20260101-120000-01000000.mp4", s));
    ASSERT_EQ(avi.streams.size(), 2u);
    EXPECT_EQ(Four(avi.streams[0].strh, 0), "vids");
    EXPECT_EQ(Of(avi, "00").size(), 2u);
    EXPECT_EQ(Of(avi, "00")[0].id, "00dc");
    EXPECT_EQ(Of(avi, "01")[0].id, "01tx");
}

TEST_F(Convert, FilesWithoutPicturesAndFailuresGiveTheirResults) {
    // No key frame, only garbage, nothing at all: a finished file without samples.
    const std::string no_key = Frame(1, 5, Bytes(40, 1)) + Frame(3, 5, AudioBlock(0, 1));
    // All three run under a name that asks for sound, so the three streams are declared even with
    // nothing to put in them.
    for (const std::string& bytes : {no_key, std::string(5000, 'x'), std::string()}) {
        const riffwalk::Avi avi = Run(Write("20260101-120000-01000001.mp4", bytes));
        EXPECT_TRUE(avi.chunks.empty());
        EXPECT_EQ(avi.streams.size(), 3u);
    }
    // A file under 2048 bytes still gives its frames.
    EXPECT_EQ(Run(Write("small.mp4", Frame(0, 1, Bytes(100, 1)) + Frame(1, 1, Bytes(80, 2)))).chunks.size(), 3u);

    // The results tell the causes apart: no source name, a source that cannot be opened, an output
    // that cannot be created. A missing source must not leave an output file behind.
    EXPECT_EQ(ConvertStreamFile(nullptr, temp_.File("a.avi").c_str()), -1);
    EXPECT_EQ(ConvertStreamFile(temp_.File("missing.mp4").c_str(), temp_.File("b.avi").c_str()), -2);
    EXPECT_FALSE(testsupport::Exists(temp_.File("b.avi")));
    const std::string src = Write("c.mp4", Frame(0, 1, Bytes(10, 1)));
    EXPECT_EQ(ConvertStreamFile(src.c_str(), temp_.File("no such folder/c.avi").c_str()), -3);
}

// The source holds 200 pictures, 25 to a second, each second starting with a key frame. Three
// conversions share it and the hooks object: one stopped, one broken by an exception, one run to
// its end with a clock.
TEST_F(Convert, StopAndABreakdownLeaveFinishedFiles) {
    std::string s;
    for (uint32_t i = 0; i < 200; ++i) s += Frame(i % 25 == 0 ? 0 : 1, 100 + i / 25, Bytes(500, uint8_t(i)));
    const std::string src = Write("20260101-120000-01000000.mp4", s);
    const std::string out = temp_.File("out.avi");

    volatile bool stop = false;
    int pumps = 0;
    converter::ConvertHooks hooks;
    hooks.stop = &stop;
    hooks.pump = [&] {
        // Set during the tenth pump, when nine pictures are in the file; the tenth is not written
        // any more.
        if (++pumps == 10) stop = true;
    };
    EXPECT_EQ(ConvertStreamFile(src.c_str(), out.c_str(), hooks), 0);
    riffwalk::Avi avi = riffwalk::Read(out);
    EXPECT_EQ(avi.error, "");
    EXPECT_EQ(Of(avi, "00").size(), 9u);  // the frames read before the stop was seen

    std::vector<std::string> messages;
    // The flag is still true from the first run and would end the next one at once.
    hooks.stop = nullptr;
    pumps = 0;
    hooks.pump = [&] {
        if (++pumps == 50) throw std::runtime_error("broken");
    };
    hooks.message = [&](const char* text) { messages.push_back(text); };
    // The exception does not leave ConvertStreamFile. It becomes the result -7 and a single
    // message, and the file is finished over the 49 pictures written before the fiftieth pump
    // threw.
    EXPECT_EQ(ConvertStreamFile(src.c_str(), out.c_str(), hooks), -7);
    EXPECT_EQ(messages, std::vector<std::string>{"5"});
    avi = riffwalk::Read(out);
    EXPECT_EQ(avi.error, "");
    EXPECT_TRUE(avi.riff_size_matches);
    EXPECT_EQ(Of(avi, "00").size(), 49u);

    // Messages run at most every pump interval.
    uint32_t now = 0;
    pumps = 0;
    hooks.pump = [&] { ++pumps; };
    // Each look at the clock moves it on by 5 ms. With one look a picture, 200 pictures take 1000
    // ms, so 40 to 60 pumps mean one about every 20 ms. Without this hook the runs above pumped
    // once a picture.
    hooks.now_ms = [&] { return now += 5; };
    EXPECT_EQ(ConvertStreamFile(src.c_str(), out.c_str(), hooks), 0);
    EXPECT_GE(pumps, 40);
    EXPECT_LE(pumps, 60);
}

TEST_F(Convert, AWriteThatWouldPassTheSizeLimitEndsAFinishedFile) {
    // The limit is 2 GiB; a small one stands in for it here.
    std::string s;
    for (uint32_t i = 0; i < 200; ++i) s += Frame(i % 25 == 0 ? 0 : 1, 100 + i / 25, Bytes(500, uint8_t(i)));
    const std::string src = Write("20260101-120000-01000000.mp4", s);
    const std::string out = temp_.File("out.avi");
    // A picture costs 8 + 500 + 16 = 524 bytes with its header and index entry, so 200 of them
    // need 104800 without the captions. Both limits end the file partway.
    for (uint64_t limit : {uint64_t(20000), uint64_t(54321)}) {
        SCOPED_TRACE(limit);
        converter::ConvertHooks hooks;
        hooks.max_file_size = limit;
        EXPECT_EQ(ConvertStreamFile(src.c_str(), out.c_str(), hooks), converter::kTooLarge);
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(out);
        // The limit holds for the finished file, so room for the index has to be kept free while
        // chunks are still being added.
        EXPECT_LE(bytes.size(), limit);
        riffwalk::Avi avi = riffwalk::Read(out);
        EXPECT_EQ(avi.error, "");
        EXPECT_TRUE(avi.riff_size_matches);
        EXPECT_EQ(avi.index.size(), avi.chunks.size());
        const size_t video = Of(avi, "00").size();
        EXPECT_GT(video, 0u);
        EXPECT_LT(video, 200u);
        // The next picture (and its index entry) would not have fitted.
        EXPECT_GT(bytes.size() + 8 + 500 + 16, limit);
    }
}

TEST_F(Convert, AFileIsWrittenUnderItsPartialNameAndTakesItsOwnOnlyWhenWhole) {
    std::string s;
    for (uint32_t i = 0; i < 50; ++i) s += Frame(i % 25 == 0 ? 0 : 1, 100 + i / 25, Bytes(500, uint8_t(i)));
    const std::string src = Write("20260101-120000-01000000.mp4", s);
    const std::string out = temp_.File("out.avi");
    // made tells whether the output name gets a new file. That takes at least one picture: when
    // the limit leaves no room for any, the earlier file must stay as it was.
    struct Case {
        uint64_t write_limit;
        int result;
        bool made;
    } cases[] = {
        {UINT64_MAX, converter::kConverted, true},
        {5000, converter::kWriteFailed, true},
        {800, converter::kNothingWritten, false},  // the headers, but not a picture
        {300, converter::kNothingWritten, false},  // not even the headers
        {0, converter::kNothingWritten, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write_limit);
        // A file of that name from before is replaced only by a whole one.
        ASSERT_TRUE(testsupport::WriteFile(out, "an earlier file"));
        converter::ConvertHooks hooks;
        hooks.write_limit = c.write_limit;
        EXPECT_EQ(ConvertStreamFile(src.c_str(), out.c_str(), hooks), c.result);
        // Gone in each case, whether the partial file took its final name or was given up.
        EXPECT_FALSE(testsupport::Exists(converter::PartialNameOf(out)));
        if (c.made) {
            const riffwalk::Avi avi = riffwalk::Read(out);
            EXPECT_EQ(avi.error, "");
            EXPECT_TRUE(avi.riff_size_matches);
            EXPECT_FALSE(avi.chunks.empty());
        } else {
            const std::vector<uint8_t> earlier = testsupport::ReadBytes(out);
            EXPECT_EQ(std::string(earlier.begin(), earlier.end()), "an earlier file");
        }
    }
}

}  // namespace
