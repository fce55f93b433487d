/*
 * Renders whole I420 frames of the generator's test picture and compares chosen pixels with the
 * exact YUV values of the wanted colours. Render fills a Picture and Picture::Is looks a pixel up
 * in all three planes. Positions come partly from the generator's own layout functions and partly
 * from numbers written out here, which pin the layout. The clock text, the square's path and the
 * font are also checked without a picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tools/streamgen/font.h"
#include "media/common/longtime.h"
#include "tools/streamgen/testpattern.h"

namespace {

using namespace streamgen;

// The planes lie one after another: Y at full size, then U and V at a quarter of it each. For
// 352x288, U starts at byte 101376 and V at 101376 * 5 / 4 = 126720.
struct Picture {
    int width, height;
    std::vector<uint8_t> data;
    uint8_t Y(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t U(int x, int y) const {
        // One chroma sample serves a 2x2 block, hence the halved coordinates: at width 352, pixel
        // (5, 3) reads sample 1 * 176 + 2 = 178 of the plane.
        return data[size_t(width * height) + size_t(y / 2) * size_t(width / 2) + size_t(x / 2)];
    }
    uint8_t V(int x, int y) const {
        return data[size_t(width * height) * 5 / 4 + size_t(y / 2) * size_t(width / 2) +
                    size_t(x / 2)];
    }
    // The match is exact, as the frame has been through no encoder. The wanted value comes from
    // RgbToYuv too, so Bt601LimitedRange checks that function against fixed numbers.
    bool Is(int x, int y, Rgb c) const {
        Yuv want = RgbToYuv(c);
        return Y(x, y) == want.y && U(x, y) == want.u && V(x, y) == want.v;
    }
};

Picture Render(int width, int height, uint64_t frame, uint32_t time, int channel) {
    Picture p{width, height, std::vector<uint8_t>(I420Size(width, height))};
    // RenderTestPattern gets a bare pointer without a length, so the buffer must have its full
    // I420Size before the call.
    RenderTestPattern(width, height, frame, time, channel, p.data.data());
    return p;
}

TEST(TestPattern, Bt601LimitedRange) {
    EXPECT_EQ(RgbToYuv({0, 0, 0}).y, 16);
    EXPECT_EQ(RgbToYuv({255, 255, 255}).y, 235);
    EXPECT_EQ(RgbToYuv({255, 255, 255}).u, 128);
    EXPECT_EQ(RgbToYuv({0, 0, 255}).u, 240);
    EXPECT_EQ(RgbToYuv({255, 0, 0}).v, 240);
    // A grey between the limits checks the rounding: 16 + 64 * 219 / 255 is 70.96, which
    // truncation would turn into 70.
    EXPECT_EQ(RgbToYuv({64, 64, 64}).y, 71);
}

TEST(TestPattern, ClockText) {
    uint32_t t = media::TimeToLong({2026, 1, 1}, {12, 0, 9});
    EXPECT_EQ(ClockText(t, 3), "2026-01-01 12:00:09 CH3");
    // Time 0 is the start of the year 2000. The channel number is not padded, so the text's length
    // varies with it.
    EXPECT_EQ(ClockText(0, 15), "2000-01-01 00:00:00 CH15");
}

// Every region of the picture, exactly, for every picture size.
TEST(TestPattern, Layout) {
    const int sizes[][2] = {{352, 288}, {704, 576}, {352, 240}, {704, 480}};
    const uint32_t t = media::TimeToLong({2026, 1, 1}, {12, 0, 0});
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Frame 57 moves the square 456 pixels: at width 352 that wraps to 456 % 320 = 136, at
        // width 704 it stays 456. Both leave background on either side of the square for the
        // checks below.
        const uint64_t frame = 57;
        Picture p = Render(w, h, frame, t, 1);
        // The four corner pixels of each bar are enough to show a bar that is shifted, too narrow
        // or too short.
        for (int b = 0; b < kBarCount; ++b)
            for (int y : {0, BarsHeight(h) - 1})
                for (int x : {b * BarWidth(w), (b + 1) * BarWidth(w) - 1})
                    EXPECT_TRUE(p.Is(x, y, kBarColours[b])) << "bar " << b << " at " << x << "," << y;
        EXPECT_TRUE(p.Is(0, BarsHeight(h), kBackground));
        EXPECT_TRUE(p.Is(w - 1, h - 1, kBackground));

        const int sx = SquareX(w, frame), sy = SquareY(h);
        // The square is 32 wide, so its left edge runs over w - 32 positions and its right edge
        // stays inside the picture.
        EXPECT_EQ(sx, int(frame * 8 % uint64_t(w - 32)));
        EXPECT_TRUE(p.Is(sx, sy, kForeground));
        EXPECT_TRUE(p.Is(sx + 31, sy + 31, kForeground));
        EXPECT_TRUE(p.Is(sx - 1, sy, kBackground));
        EXPECT_TRUE(p.Is(sx + 32, sy + 31, kBackground));
        EXPECT_TRUE(p.Is(sx, sy + 32, kBackground));

        // The clock: every font pixel, scaled 2x from (16, 2H/3 + 16).
        const std::string text = ClockText(t, 1);
        // Counts the lit font pixels. With a font that is blank throughout, the comparisons below
        // would all expect background and could pass without any clock drawn.
        int lit = 0;
        for (size_t i = 0; i < text.size(); ++i)
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col) {
                    int x = 16 + int(i) * kGlyphAdvance * 2 + col * 2;
                    int y = 2 * h / 3 + 16 + row * 2;
                    bool on = GlyphPixel(text[i], col, row);
                    lit += on;
                    // Each font pixel covers a 2x2 block; its lower right pixel shows that the
                    // block is filled beyond its first one.
                    EXPECT_TRUE(p.Is(x + 1, y + 1, on ? kForeground : kBackground))
                        << "'" << text[i] << "' " << col << "," << row;
                }
        EXPECT_GT(lit, 100);
    }
}

// The channel's mark under the bars: a white cell, then its bits 3..0.
TEST(TestPattern, ChannelMark) {
    // Only the low four bits are shown: 10 is 1010 and gives "11010", while 16 looks like 0 and 31
    // like 15. The leading cell is lit for every channel.
    const struct {
        int channel;
        const char* cells;
    } cases[] = {{0, "10000"}, {1, "10001"}, {5, "10101"}, {10, "11010"}, {15, "11111"}, {16, "10000"}, {31, "11111"}};
    const int sizes[][2] = {{352, 288}, {352, 240}, {704, 288}};
    for (const auto& s : sizes)
        for (const auto& c : cases) {
            const int w = s[0], h = s[1];
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " channel " + std::to_string(c.channel));
            // Frame 3 puts the square at x 24 to 55, clear of the mark whatever its row.
            Picture p = Render(w, h, 3, 0, c.channel);
            const int top = 2 * h / 3;
            for (int cell = 0; cell < 5; ++cell) {
                const Rgb want = c.cells[cell] == '1' ? kForeground : kBackground;
                // The mark keeps its place and size at every width: five cells of 16 pixels, from
                // x 192 to 271.
                const int left = 192 + 16 * cell;
                for (int x : {left, left + 7, left + 15})
                    for (int y : {top, top + 8, top + 15}) EXPECT_TRUE(p.Is(x, y, want)) << "cell " << cell << " " << x << "," << y;
            }
            // The pixels just outside, 191 and 272, must be background, so the mark is no wider
            // than its five cells.
            for (int y : {top, top + 15}) {
                EXPECT_TRUE(p.Is(191, y, kBackground));
                EXPECT_TRUE(p.Is(272, y, kBackground));
            }
        }
}

TEST(TestPattern, SquareMovesAndWraps) {
    EXPECT_EQ(SquareX(352, 0), 0);
    EXPECT_EQ(SquareX(352, 1), 8);
    // 352 - 32 = 320 positions at 8 pixels a frame repeat after 40 frames; at width 704 it is 672
    // / 8 = 84.
    EXPECT_EQ(SquareX(352, 40), 0);  // 320 wraps
    EXPECT_EQ(SquareX(352, 41), 8);
    EXPECT_EQ(SquareX(704, 84), 0);
}

TEST(Font, EveryClockCharacterHasAGlyph) {
    for (char c : std::string("0123456789-:CH")) {
        int on = 0;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                on += GlyphPixel(c, col, row);
        // GlyphPixel gives no error for a character it lacks a shape for, so the test counts lit
        // pixels to notice a blank one.
        EXPECT_GT(on, 2) << c;
    }
    EXPECT_FALSE(GlyphPixel(' ', 2, 3));
    EXPECT_FALSE(GlyphPixel('8', 5, 0));
    EXPECT_FALSE(GlyphPixel('8', 0, 7));
}

}  // namespace
