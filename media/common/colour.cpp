#include "media/common/colour.h"

namespace media {
namespace {

inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Chroma terms shared by the four pixels of a 2 x 2 block.
struct Chroma {
    int r, g, b;
};

inline Chroma ChromaOf(uint8_t u8, uint8_t v8) {
    const int u = int(u8) - 128;
    const int v = int(v8) - 128;
    return Chroma{102 * v, -25 * u - 52 * v, 129 * u};
}

inline void Put(uint8_t luma, const Chroma& c, uint8_t* px) {
    const int y = 74 * (int(luma) - 16);
    // Arithmetic shifts: rounding toward minus infinity, as the packed code does.
    px[0] = Clamp8((y + c.b) >> 6);
    px[1] = Clamp8((y + c.g) >> 6);
    px[2] = Clamp8((y + c.r) >> 6);
    px[3] = 0;
}

}  // namespace

void YuvPixelToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b) {
    uint8_t px[4];
    Put(y, ChromaOf(u, v), px);
    *b = px[0];
    *g = px[1];
    *r = px[2];
}

bool YuvToRgb32(const YuvPlanes& in, int width, int height, uint8_t* out, size_t out_size) {
    const bool flip = height < 0;
    const int rows = flip ? -height : height;
    if (width <= 0 || rows <= 0 || width % 2 != 0 || rows % 2 != 0) return false;
    if (in.y == nullptr || in.u == nullptr || in.v == nullptr || out == nullptr) return false;
    if (in.y_stride < width || in.uv_stride < width / 2) return false;
    const size_t row_bytes = size_t(width) * 4;
    if (out_size / row_bytes < size_t(rows)) return false;

    for (int row = 0; row < rows; ++row) {
        const uint8_t* yp = in.y + size_t(row) * size_t(in.y_stride);
        const uint8_t* up = in.u + size_t(row / 2) * size_t(in.uv_stride);
        const uint8_t* vp = in.v + size_t(row / 2) * size_t(in.uv_stride);
        const int out_row = flip ? rows - 1 - row : row;
        uint8_t* dst = out + size_t(out_row) * row_bytes;
        for (int x = 0; x < width; x += 2) {
            const Chroma c = ChromaOf(up[x / 2], vp[x / 2]);
            Put(yp[x], c, dst);
            Put(yp[x + 1], c, dst + 4);
            dst += 8;
        }
    }
    return true;
}

YuvPlanes Yv12Planes(const uint8_t* base, int width, int height) {
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = size_t(width / 2) * size_t(height / 2);
    return YuvPlanes{base, base + luma + chroma, base + luma, width, width / 2};
}

YuvPlanes I420Planes(const uint8_t* base, int width, int height) {
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = size_t(width / 2) * size_t(height / 2);
    return YuvPlanes{base, base + luma, base + luma + chroma, width, width / 2};
}

}  // namespace media
