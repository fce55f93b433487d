// Generated recorder streams decoded the way the engines decode them: frames
// read from the file, each through media::PictureDecoder, decoder.dll and
// xvidcore.dll, into bottom-up RGB32 pictures of the known test pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/pe/decoder_library.h"
#include "media/common/framereader.h"
#include "media/common/picturedecoder.h"
#include "tools/streamgen/testpattern.h"

namespace {

using streamgen::Rgb;

// The name serves twice besides lookup: it completes the file name decode-<name>.mp4 and becomes
// the suffix of the parameterised test's name.
struct StreamSize {
    const char* name;  // the stream tool's --size
    int width;
    int height;
};
// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as the raw bytes of the struct.
void PrintTo(const StreamSize& s, std::ostream* os) { *os << s.name; }

const StreamSize kSizes[] = {{"cif", 352, 288},      {"2cif", 704, 288}, {"ntsc-cif", 352, 240},
                             {"ntsc-2cif", 704, 240}, {"d1", 704, 576},   {"ntsc-d1", 704, 480}};
// The match is exact. An unknown name is a mistake in the test itself and there is no entry to
// refer to, so the process stops.
const StreamSize& Size(const char* name) {
    for (const StreamSize& s : kSizes) {
        if (std::string(s.name) == name) return s;
    }
    std::abort();
}

// Lossy coding moves flat colours by a few steps; edges are avoided below.
constexpr int kTolerance = 24;

// The payload is a copy of its own, because the buffer that LoadVideo reads into is overwritten by
// the next frame.
struct VideoFrame {
    uint8_t type;
    std::vector<uint8_t> payload;
};

// Streams are written by the test fixture into the folder this variable names.
std::vector<VideoFrame> LoadVideo(const std::string& size_name) {
    const char* folder = std::getenv("KX_TEST_STREAMS");
    // A missing variable fails the test but does not end it, since this function returns a value.
    // Callers must therefore assert that the list is not empty before they touch frames[0].
    if (!folder) {
        ADD_FAILURE() << "KX_TEST_STREAMS not set";
        return {};
    }
    std::string path = std::string(folder) + "\\decode-" + size_name + ".mp4";
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    // A file that cannot be opened and a file without content both end up here. EXPECT is used
    // because the fatal ASSERT macros only compile in functions returning void.
    EXPECT_FALSE(bytes.empty()) << path;

    std::vector<VideoFrame> frames;
    media::MemorySource source(bytes.data(), bytes.size());
    media::FrameReader reader(source);
    media::FRAME_HEADER header;
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    // Any result other than kFrame ends the loop, and the frames gathered up to that point are
    // still returned.
    while (reader.Next(&header, nullptr, payload.data(), payload.size()) == media::FrameReader::kFrame) {
        // Other frame types are dropped, so an index in the returned list counts video frames
        // only. ExpectTestPattern relies on that when it works out where the square of frame n
        // stands.
        if (!media::IsVideoFrame(header.type)) continue;
        frames.push_back({header.type, std::vector<uint8_t>(payload.begin(), payload.begin() + header.length)});
    }
    return frames;
}

class Picture {
public:
    // The cast comes first so that the whole product is computed in size_t: 352 x 288 gives 405504
    // bytes. The buffer starts zeroed, so AllZero() is true until something has been decoded into
    // it.
    Picture(int width, int height) : width_(width), height_(height), bytes_(size_t(width) * height * 4) {}
    uint8_t* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

    // Pixel at column x of picture row y (row 0 at the top); the buffer is bottom-up.
    Rgb At(int x, int y) const {
        // For a 352 x 288 picture, row 0 is the last one stored: (287 * 352 + 0) * 4 = byte
        // 404096. Bytes lie in the order blue, green, red and one unused, hence the reversed
        // indices below. Coordinates are not checked; they must lie inside the picture.
        const uint8_t* p = &bytes_[(size_t(height_ - 1 - y) * width_ + x) * 4];
        return Rgb{p[2], p[1], p[0]};
    }
    // The unused fourth byte of each pixel counts too, so a black picture with that byte set would
    // not pass.
    bool AllZero() const {
        for (uint8_t b : bytes_) {
            if (b) return false;
        }
        return true;
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> bytes_;
};

::testing::AssertionResult Near(const Picture& picture, int x, int y, Rgb want) {
    Rgb got = picture.At(x, y);
    // Each channel has to be within the tolerance by itself: a wanted 100 accepts 76 to 124, and
    // one channel outside that fails the pixel.
    if (std::abs(got.r - want.r) <= kTolerance && std::abs(got.g - want.g) <= kTolerance &&
        std::abs(got.b - want.b) <= kTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
           << int(got.b) << "), expected (" << int(want.r) << ", " << int(want.g) << ", "
           << int(want.b) << ")";
}

// The bars at mid height of the upper two thirds, each sampled at its centre.
void ExpectBars(const Picture& picture, int width, int height) {
    const int bars_y = streamgen::BarsHeight(height) / 2;
    // Sampling at the centre keeps clear of the blurred edges: bars 44 pixels wide are read at
    // columns 22, 66, 110 and so on.
    const int bar = streamgen::BarWidth(width);
    for (int i = 0; i < streamgen::kBarCount; ++i) {
        EXPECT_TRUE(Near(picture, i * bar + bar / 2, bars_y, streamgen::kBarColours[i])) << "bar " << i;
    }
}

// The bars, the grey background between bars and clock, and the square of
// frame `frame`.
void ExpectTestPattern(const Picture& picture, int width, int height, uint64_t frame) {
    ExpectBars(picture, width, height);
    // Half way into the gap below the bars, so neither the last bar row nor the clock can bleed
    // into the sample.
    const int grey_y = streamgen::BarsHeight(height) + streamgen::kClockGap / 2;
    EXPECT_TRUE(Near(picture, width / 2, grey_y, streamgen::kBackground));
    // The square's column depends on the frame number, which ties the picture to one particular
    // frame, whereas the bars look the same in all of them.
    const int square_x = streamgen::SquareX(width, frame) + streamgen::kSquareSize / 2;
    const int square_y = streamgen::SquareY(height) + streamgen::kSquareSize / 2;
    EXPECT_TRUE(Near(picture, square_x, square_y, streamgen::kForeground)) << "square, frame " << frame;
    // Half a picture width away from the square's centre, wrapped round at the right edge: with
    // width 352 and the centre at 300, (300 + 176) % 352 = 124. Background there shows that the
    // square is a square and not a whole row of foreground.
    const int beside_x = (square_x + width / 2) % width;
    EXPECT_TRUE(Near(picture, beside_x, square_y, streamgen::kBackground)) << "beside the square";
}

// gtest builds a new fixture for each test, so each one loads the library afresh. The test body's
// decoder is a local and is destroyed before lib_ releases the DLL.
class PictureDecode : public ::testing::TestWithParam<StreamSize> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use entry()
    // unchecked. A DLL that did not load shows up here as well, as a null entry.
    void SetUp() override {
        ASSERT_NE(lib_.entry(), nullptr) << "decoder.dll or its ordinal 5 missing";
    }
    testing_pe::DecoderLibrary lib_;
};

TEST_P(PictureDecode, KeyFrameShowsTheTestPattern) {
    const StreamSize& s = GetParam();
    std::vector<VideoFrame> frames = LoadVideo(s.name);
    ASSERT_FALSE(frames.empty());
    // Nothing has been decoded before this frame, so it has to be one that needs no reference
    // picture.
    ASSERT_EQ(frames[0].type, media::kFrameKey);

    media::PictureDecoder decoder(lib_.entry(), s.width, s.height);
    ASSERT_TRUE(decoder.ready());
    Picture picture(s.width, s.height);
    ASSERT_EQ(decoder.picture_bytes(), picture.size());
    ASSERT_TRUE(decoder.Decode(frames[0].payload.data(), frames[0].payload.size(), picture.data(), picture.size()));
    ExpectTestPattern(picture, s.width, s.height, 0);
}

TEST_P(PictureDecode, EveryFrameOfTheStreamDecodes) {
    const StreamSize& s = GetParam();
    std::vector<VideoFrame> frames = LoadVideo(s.name);
    ASSERT_GE(frames.size(), 2u);
    // One decoder takes the whole stream in order, because dependent frames build on the picture
    // decoded before them.
    media::PictureDecoder decoder(lib_.entry(), s.width, s.height);
    Picture picture(s.width, s.height);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_TRUE(decoder.Decode(frames[i].payload.data(), frames[i].payload.size(), picture.data(),
                                   picture.size()))
            << "frame " << i;
    }
    // Only the last picture is compared. Errors carried from frame to frame would have piled up by
    // then, and its number is the list's size less one, as frames count from 0.
    ExpectTestPattern(picture, s.width, s.height, frames.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureDecode, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<StreamSize>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // gtest allows only letters, digits and underscores in a
                                 // parameter name, so ntsc-2cif becomes ntsc_2cif.
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

class PictureDecodeErrors : public ::testing::Test {
protected:
    testing_pe::DecoderLibrary lib_;
};

TEST_F(PictureDecodeErrors, GarbageFrameGivesOneBlackPictureAndTheNextFrameDecodes) {
    const StreamSize& s = Size("cif");
    std::vector<VideoFrame> frames = LoadVideo(s.name);
    ASSERT_GE(frames.size(), 2u);
    // The second frame has to be a dependent one; a key frame would decode without its reference
    // and prove nothing about what the garbage left behind.
    ASSERT_EQ(frames[1].type, media::kFrameVideo1);
    media::PictureDecoder decoder(lib_.entry(), s.width, s.height);
    Picture picture(s.width, s.height);
    // This sets up the reference for frames[1] and also fills the picture with pixels, without
    // which the AllZero() check further down would pass on an untouched buffer.
    ASSERT_TRUE(decoder.Decode(frames[0].payload.data(), frames[0].payload.size(), picture.data(), picture.size()));

    std::vector<uint8_t> garbage(frames[1].payload.size() + 100);
    uint32_t seed = 99;
    for (uint8_t& b : garbage) {
        // A linear congruential generator with a fixed seed gives the same garbage on each run. It
        // wraps modulo 2^32, and the top byte is taken because the low bits of such a generator
        // repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    EXPECT_FALSE(decoder.Decode(garbage.data(), garbage.size(), picture.data(), picture.size()));
    EXPECT_TRUE(picture.AllZero());

    // The dependent frame still finds its reference picture.
    ASSERT_TRUE(decoder.Decode(frames[1].payload.data(), frames[1].payload.size(), picture.data(), picture.size()));
    ExpectTestPattern(picture, s.width, s.height, 1);
}

// A stream of another size than the decoder was made for (the engines expect
// the size of the resolution code) fills the picture scaled; once the
// expected size returns it decodes as it is.
TEST_F(PictureDecodeErrors, StreamOfAnotherSizeIsScaledIntoThePicture) {
    // The pairs halve the height (d1 into 2cif), double the width (cif into 2cif), halve the width
    // (2cif into cif), and shrink both directions at once with an uneven ratio, 576 to 240 rows
    // (d1 into ntsc-cif).
    const struct {
        const char* stream;
        const char* expected;
    } cases[] = {{"d1", "2cif"}, {"ntsc-d1", "ntsc-2cif"}, {"cif", "2cif"}, {"2cif", "cif"}, {"d1", "ntsc-cif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stream) + " into " + c.expected);
        const StreamSize& want = Size(c.expected);
        std::vector<VideoFrame> foreign = LoadVideo(c.stream);
        std::vector<VideoFrame> own = LoadVideo(want.name);
        ASSERT_FALSE(foreign.empty());
        ASSERT_FALSE(own.empty());
        media::PictureDecoder decoder(lib_.entry(), want.width, want.height);
        Picture picture(want.width, want.height);
        for (size_t i = 0; i < foreign.size(); ++i) {
            ASSERT_TRUE(decoder.Decode(foreign[i].payload.data(), foreign[i].payload.size(), picture.data(),
                                       picture.size()))
                << "frame " << i;
            // Only the bars are compared, since they are laid out in proportion to the picture.
            // The gap and the square have fixed pixel sizes, so after scaling they no longer lie
            // where the generator would put them for this size.
            ExpectBars(picture, want.width, want.height);
        }
        // The same decoder goes on here, so this also shows that no scaling state sticks once the
        // expected size is back.
        ASSERT_TRUE(decoder.Decode(own[0].payload.data(), own[0].payload.size(), picture.data(), picture.size()));
        ExpectTestPattern(picture, want.width, want.height, 0);
    }
}

// The library itself, asked for a decoder of one size and fed a stream of
// another: the header is reported, its pictures are refused and nothing is
// written past the caller's planes; the stream of the right size then decodes.
TEST_F(PictureDecodeErrors, FixedSizeDecoderNeverWritesAPictureOfAnotherSize) {
    const media::DecoderEntryFn entry = lib_.entry();
    ASSERT_NE(entry, nullptr);
    media::DECODER_INIT init;
    ASSERT_GE(entry(nullptr, media::kDecoderInit, &init, nullptr), 0);
    media::DECODER_CREATE create;
    create.width = 352;
    create.height = 288;
    ASSERT_EQ(entry(nullptr, media::kDecoderCreate, &create, nullptr), 0);
    ASSERT_NE(create.handle, nullptr);

    // 152064 bytes: 101376 of luma, and half as much again for the two chroma planes at quarter
    // size.
    const size_t planes = size_t(352) * 288 * 3 / 2;
    // The tail is larger than a whole 704 x 576 picture in this layout (608256 bytes), so an
    // overrun would land in the buffer and show as a changed 0x5A instead of damaging the heap.
    std::vector<uint8_t> out(planes + 704 * 576 * 2, 0x5A);
    // A non-negative result is the count of bytes consumed, which callers pass back as `from` to
    // go on behind the header. The stats are reset on each call so that values from an earlier one
    // cannot be mistaken for new ones.
    auto decode = [&](const std::vector<uint8_t>& bytes, size_t from, media::DECODER_STATS* stats) {
        media::DECODER_FRAME frame;
        frame.bitstream = bytes.data() + from;
        frame.length = int32_t(bytes.size() - from);
        frame.output = out.data();
        *stats = media::DECODER_STATS();
        return entry(create.handle, media::kDecoderDecode, &frame, stats);
    };

    std::vector<VideoFrame> d1 = LoadVideo("d1");
    ASSERT_GE(d1.size(), 2u);
    media::DECODER_STATS stats;
    int used = decode(d1[0].payload, 0, &stats);
    ASSERT_GT(used, 0);
    EXPECT_EQ(stats.type, media::kStatsStreamHeader);
    EXPECT_EQ(stats.width, 704);
    EXPECT_EQ(stats.height, 576);
    // The first call stopped after the header, so this one starts at the picture itself and must
    // be refused; the next line does the same with a dependent frame.
    EXPECT_LT(decode(d1[0].payload, size_t(used), &stats), 0);
    EXPECT_LT(decode(d1[1].payload, 0, &stats), 0);
    // The planes are included here: a refused picture must not leave even a part of itself in
    // them.
    for (uint8_t b : out) ASSERT_EQ(b, 0x5A);

    std::vector<VideoFrame> cif = LoadVideo("cif");
    ASSERT_FALSE(cif.empty());
    // The handle is the one that has just refused two pictures, so this also covers recovery
    // without a new decoder.
    used = decode(cif[0].payload, 0, &stats);
    ASSERT_GT(used, 0);
    EXPECT_EQ(stats.type, media::kStatsStreamHeader);
    EXPECT_GT(decode(cif[0].payload, size_t(used), &stats), 0);
    EXPECT_EQ(stats.type, 1);  // an intra picture
    // Starts behind the planes, which by now hold the decoded picture.
    for (size_t i = planes; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A) << "byte " << i;
    // Luma of the first (white) bar, near 235.
    EXPECT_NEAR(out[size_t(288 / 3) * 352 + 22], 235, kTolerance);

    EXPECT_EQ(entry(create.handle, media::kDecoderDestroy, nullptr, nullptr), 0);
}

}  // namespace
