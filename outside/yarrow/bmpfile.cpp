/*
 * Writes the file and info headers of a BMP into a zero-filled buffer and copies the pixels behind
 * them, dropping the fourth byte of each. Header fields that are not set stay 0.
 */
#include "outside/yarrow/bmpfile.h"

namespace yarrow {
namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> BuildBmp24(const uint8_t* rgb32, size_t size, int width, int height) {
    // The limit keeps the sizes within 32 bits: 16384 x 16384 pixels take about 805 million bytes.
    if (rgb32 == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) return {};
    const size_t w = size_t(width), h = size_t(height);
    if (size < w * h * 4) return {};
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
    const size_t stride = (w * 3 + 3) & ~size_t(3);
    const size_t image = stride * h;
    const size_t header = 54;
    std::vector<uint8_t> out(header + image, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, uint32_t(out.size()));
    Put32(p + 10, uint32_t(header));
    Put32(p + 14, 40);
    Put32(p + 18, uint32_t(width));
    // A positive height means bottom row first, which is the source's order, so rows are copied
    // without flipping.
    Put32(p + 22, uint32_t(height));
    Put16(p + 26, 1);
    Put16(p + 28, 24);
    Put32(p + 34, uint32_t(image));
    Put32(p + 38, 2835);  // 72 dpi
    Put32(p + 42, 2835);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = rgb32 + y * w * 4;
        uint8_t* dst = p + header + y * stride;
        for (size_t x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    return out;
}

}  // namespace yarrow
