#include <gtest/gtest.h>

#include <cstdlib>

#include "media/common/longtime.h"
#include "tests/streamgen/streamhelpers.h"
#include "tools/streamgen/testpattern.h"
#include "tools/streamgen/xvidencoder.h"

namespace {

using streamgen::Rgb;
using streamgen::Yuv;
using streamtest::ParsedFrame;
using streamtest::TestDecoder;

constexpr int kTolerance = 8;  // per Y/U/V sample, for the coding loss

struct Size {
    int width, height, fps;
};

// Mean of the decoded samples of a square region, as Y, U, V.
Yuv Mean(const TestDecoder& d, int x0, int y0, int size) {
    int y = 0, u = 0, v = 0;
    for (int yy = y0; yy < y0 + size; ++yy)
        for (int xx = x0; xx < x0 + size; ++xx) {
            y += d.Y(xx, yy);
            u += d.U(xx, yy);
            v += d.V(xx, yy);
        }
    const int n = size * size;
    return Yuv{uint8_t(y / n), uint8_t(u / n), uint8_t(v / n)};
}

void ExpectColour(const TestDecoder& d, int x, int y, Rgb colour, const std::string& what) {
    const Yuv want = streamgen::RgbToYuv(colour);
    const Yuv got = Mean(d, x - 4, y - 4, 8);
    EXPECT_NEAR(got.y, want.y, kTolerance) << what;
    EXPECT_NEAR(got.u, want.u, kTolerance) << what;
    EXPECT_NEAR(got.v, want.v, kTolerance) << what;
}

class DecodeCase : public ::testing::TestWithParam<Size> {};

// A player joining mid-stream starts at a key frame with a fresh decoder: that
// frame alone gives the test picture, and the frames after it follow on.
TEST_P(DecodeCase, MidStreamKeyFrameDecodesAlone) {
    const Size s = GetParam();
    streamgen::StreamConfig config;
    config.width = s.width;
    config.height = s.height;
    config.fps = s.fps;
    config.key_interval = s.fps;
    config.frames = uint64_t(s.fps) * 3;
    config.channel = 2;
    config.start_time = media::TimeToLong({2026, 1, 1}, {12, 0, 0});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(streamtest::Generate(config, &bytes));
    uint64_t skipped = 0;
    std::vector<ParsedFrame> frames = streamtest::ParseAll(bytes, &skipped);

    // The second key frame and the video frames after it.
    std::vector<const ParsedFrame*> video;
    int keys = 0;
    for (const ParsedFrame& f : frames) {
        if (f.header.type == media::kFrameKey)
            ++keys;
        if (keys == 2 && media::IsVideoFrame(f.header.type))
            video.push_back(&f);
    }
    ASSERT_GE(video.size(), 4u);
    ASSERT_EQ(video[0]->header.type, media::kFrameKey);
    EXPECT_TRUE(streamgen::HasVolHeader(video[0]->payload.data(), video[0]->payload.size()));

    TestDecoder decoder(s.width, s.height);
    ASSERT_TRUE(decoder.ok());
    ASSERT_TRUE(decoder.Decode(video[0]->payload));
    const int bar_w = streamgen::BarWidth(s.width);
    const int bar_y = streamgen::BarsHeight(s.height) / 2;
    for (int b = 0; b < streamgen::kBarCount; ++b)
        ExpectColour(decoder, b * bar_w + bar_w / 2, bar_y, streamgen::kBarColours[b],
                     "bar " + std::to_string(b));
    // Right of the clock text and above the square: background.
    ExpectColour(decoder, s.width - 12, streamgen::ClockY(s.height) + 8, streamgen::kBackground,
                 "background");
    // Frame fps is the second key frame: its square.
    const int sq = streamgen::SquareX(s.width, uint64_t(s.fps));
    const int half = streamgen::kSquareSize / 2;
    ExpectColour(decoder, sq + half, streamgen::SquareY(s.height) + half, streamgen::kForeground,
                 "square");

    // Three dependent frames later the square has moved on.
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(decoder.Decode(video[size_t(n)]->payload)) << "frame " << n;
    const int sq3 = streamgen::SquareX(s.width, uint64_t(s.fps) + 3);
    ExpectColour(decoder, sq3 + half, streamgen::SquareY(s.height) + half, streamgen::kForeground,
                 "moved square");
    ExpectColour(decoder, sq + 4, streamgen::SquareY(s.height) + half, streamgen::kBackground,
                 "where the square was");
}

INSTANTIATE_TEST_SUITE_P(Sizes, DecodeCase,
                         ::testing::Values(Size{352, 288, 25}, Size{352, 240, 30},
                                           Size{704, 576, 25}));

// The clock text of the decoded picture is the frame's own: its glyph pixels
// are bright on the background.
TEST(Decode, ClockTextIsDrawn) {
    streamgen::StreamConfig config;
    config.frames = 1;
    config.audio = false;
    config.start_time = media::TimeToLong({2026, 1, 1}, {12, 0, 0});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(streamtest::Generate(config, &bytes));
    uint64_t skipped = 0;
    std::vector<ParsedFrame> frames = streamtest::ParseAll(bytes, &skipped);
    ASSERT_EQ(frames.size(), 1u);
    TestDecoder decoder(352, 288);
    ASSERT_TRUE(decoder.Decode(frames[0].payload));

    std::vector<uint8_t> ideal(streamgen::I420Size(352, 288));
    streamgen::RenderTestPattern(352, 288, 0, config.start_time, 0, ideal.data());
    // The rows of the clock: decoded luma follows the ideal picture closely.
    const int y0 = streamgen::ClockY(288);
    long diff = 0, n = 0;
    for (int y = y0; y < y0 + 14; ++y)
        for (int x = 0; x < 352; ++x, ++n)
            diff += std::abs(int(decoder.Y(x, y)) - int(ideal[size_t(y) * 352 + size_t(x)]));
    EXPECT_LT(double(diff) / double(n), 6.0);
}

}  // namespace
