/*
 * Checks the conversion of planar 4:2:0 YUV pictures to 32-bit pixels stored as blue, green, red
 * and a zero byte. A table pins down the arithmetic for single pixels, and YuvPixelToRgb then
 * serves as the reference for whole pictures converted by YuvToRgb32. Other tests cover row order,
 * refused sizes and where the chroma planes lie in a contiguous picture. Output buffers are often
 * filled with 0xAB first, so that bytes left unwritten, or written when they should not be, can be
 * seen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/common/colour.h"

namespace {

TEST(Colour, PixelTable) {
    // With neutral chroma (128) each channel is (74 * (y - 16)) >> 6, clamped: luma 235 gives
    // 16206 >> 6 = 253, luma 128 gives 8288 >> 6 = 129, and luma 0 would be negative and becomes
    // 0.
    const struct {
        uint8_t y, u, v, r, g, b;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},      {235, 128, 128, 253, 253, 253}, {81, 90, 240, 253, 0, 0},
        {41, 240, 110, 0, 0, 254},    {145, 54, 34, 0, 254, 0},       {255, 255, 255, 255, 123, 255},
        {0, 0, 0, 0, 135, 0},         {0, 128, 128, 0, 0, 0},         {128, 128, 128, 129, 129, 129},
    };
    for (const auto& c : cases) {
        // No case expects 1, so a channel left unwritten fails.
        uint8_t r = 1, g = 1, b = 1;
        media::YuvPixelToRgb(c.y, c.u, c.v, &r, &g, &b);
        // The casts make a failure print numbers; a uint8_t would be printed as a character.
        EXPECT_EQ(int(r), c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(int(g), c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_EQ(int(b), c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    }
}

// A 4 x 2 picture: each 2 x 2 block has its own chroma, each row its own luma.
struct Picture {
    uint8_t y[8] = {16, 235, 81, 41, 145, 255, 16, 235};
    uint8_t u[2] = {90, 128};
    uint8_t v[2] = {240, 128};
    // The strides equal the row lengths, 4 luma and 2 chroma bytes. The planes point into this
    // object, so it must outlive them.
    media::YuvPlanes planes() const { return media::YuvPlanes{y, u, v, 4, 2}; }
};

void ExpectPixel(const uint8_t* px, uint8_t y, uint8_t u, uint8_t v) {
    uint8_t r, g, b;
    media::YuvPixelToRgb(y, u, v, &r, &g, &b);
    EXPECT_EQ(px[0], b);
    EXPECT_EQ(px[1], g);
    EXPECT_EQ(px[2], r);
    EXPECT_EQ(px[3], 0);
}

TEST(Colour, ConvertsRowsInBgrxOrder) {
    Picture p;
    std::vector<uint8_t> out(4 * 2 * 4, 0xAB);
    ASSERT_TRUE(media::YuvToRgb32(p.planes(), 4, 2, out.data(), out.size()));
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << row << "," << x);
            // A row takes 4 pixels * 4 bytes = 16. Both rows share the one chroma row, and x / 2
            // picks the sample for each pair of columns.
            ExpectPixel(&out[size_t(row * 16 + x * 4)], p.y[row * 4 + x], p.u[x / 2], p.v[x / 2]);
        }
    }
}

TEST(Colour, NegativeHeightFlips) {
    const int w = 8, h = 4;
    std::vector<uint8_t> y(w * h), u(w / 2 * h / 2, 128), v(w / 2 * h / 2, 128);
    // Each row gets one luma, 16, 66, 116 or 166, so a misplaced row cannot match.
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) y[size_t(row * w + x)] = uint8_t(16 + 50 * row);
    media::YuvPlanes planes{y.data(), u.data(), v.data(), w, w / 2};
    std::vector<uint8_t> up(w * h * 4), down(w * h * 4);
    ASSERT_TRUE(media::YuvToRgb32(planes, w, h, up.data(), up.size()));
    ASSERT_TRUE(media::YuvToRgb32(planes, w, -h, down.data(), down.size()));
    for (int row = 0; row < h; ++row) {
        EXPECT_TRUE(std::equal(up.begin() + row * w * 4, up.begin() + (row + 1) * w * 4,
                               down.begin() + (h - 1 - row) * w * 4))
            << row;
    }
    // Blue is the first byte and chroma is neutral: 74 * 150 = 11100, and 11100 >> 6 = 173.
    EXPECT_EQ(down[0], (74 * 150) >> 6);  // the last source row (Y 166) comes first
}

// Every chroma pair, each with four lumas spread over the whole range: the
// picture converter gives what the per-pixel arithmetic gives.
TEST(Colour, PictureMatchesThePixelArithmeticForEveryChroma) {
    // 260 chroma columns by 256 rows hold all 256 * 256 pairs; columns 256 to 259 wrap around and
    // repeat u values 0 to 3.
    const int w = 520, h = 512;  // 520: a tail of eight pixels past the last sixteen
    std::vector<uint8_t> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
    for (int by = 0; by < h / 2; ++by)
        for (int bx = 0; bx < w / 2; ++bx) {
            u[size_t(by * (w / 2) + bx)] = uint8_t(bx);
            v[size_t(by * (w / 2) + bx)] = uint8_t(by);
            // k walks the 2 x 2 block, k / 2 being the row and k % 2 the column. Steps of 64
            // spread the four lumas over the byte range, wrapping at 256.
            for (int k = 0; k < 4; ++k)
                y[size_t((2 * by + k / 2) * w + 2 * bx + k % 2)] = uint8_t(bx * 7 + by * 13 + k * 64);
        }
    media::YuvPlanes planes{y.data(), u.data(), v.data(), w, w / 2};
    std::vector<uint8_t> out(size_t(w) * h * 4, 0xAB);
    ASSERT_TRUE(media::YuvToRgb32(planes, w, h, out.data(), out.size()));
    int wrong = 0;
    // Stops after five wrong pixels, since a systematic error would otherwise report up to 266240
    // of them.
    for (int row = 0; row < h && wrong < 5; ++row)
        for (int x = 0; x < w && wrong < 5; ++x) {
            uint8_t r, g, b;
            const size_t c = size_t(row / 2 * (w / 2) + x / 2);
            media::YuvPixelToRgb(y[size_t(row * w + x)], u[c], v[c], &r, &g, &b);
            const uint8_t* px = &out[(size_t(row) * w + x) * 4];
            if (px[0] != b || px[1] != g || px[2] != r || px[3] != 0) {
                ADD_FAILURE() << "pixel " << x << "," << row;
                ++wrong;
            }
        }
}

TEST(Colour, RefusesBadSizesWithoutWriting) {
    Picture p;
    // Exactly 4 * 2 * 4 = 32 bytes, so the 31 passed below is one byte short and the other
    // refusals are due to the sizes or the stride alone.
    std::vector<uint8_t> out(32, 0xAB);
    EXPECT_FALSE(media::YuvToRgb32(p.planes(), 4, 2, out.data(), 31));
    EXPECT_FALSE(media::YuvToRgb32(p.planes(), 3, 2, out.data(), out.size()));
    EXPECT_FALSE(media::YuvToRgb32(p.planes(), 4, 1, out.data(), out.size()));
    EXPECT_FALSE(media::YuvToRgb32(p.planes(), 0, 2, out.data(), out.size()));
    EXPECT_FALSE(media::YuvToRgb32(p.planes(), 4, 0, out.data(), out.size()));
    media::YuvPlanes narrow = p.planes();
    // A stride below the width would make the luma rows overlap.
    narrow.y_stride = 2;
    EXPECT_FALSE(media::YuvToRgb32(narrow, 4, 2, out.data(), out.size()));
    for (uint8_t b : out) EXPECT_EQ(b, 0xAB);
}

TEST(Colour, PlaneOrderOfContiguousPictures) {
    // An 8 x 4 picture has 32 luma bytes and two chroma planes of 4 * 2 = 8 bytes, at offsets 32
    // and 40. YV12 stores V first, I420 stores U first.
    std::vector<uint8_t> base(8 * 4 + 2 * 4 * 2);
    auto yv12 = media::Yv12Planes(base.data(), 8, 4);
    EXPECT_EQ(yv12.y, base.data());
    EXPECT_EQ(yv12.v, base.data() + 32);
    EXPECT_EQ(yv12.u, base.data() + 40);
    EXPECT_EQ(yv12.y_stride, 8);
    EXPECT_EQ(yv12.uv_stride, 4);
    auto i420 = media::I420Planes(base.data(), 8, 4);
    EXPECT_EQ(i420.u, base.data() + 32);
    EXPECT_EQ(i420.v, base.data() + 40);
}

}  // namespace
