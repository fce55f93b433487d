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

namespace {

// The same arithmetic as Put, looked up: every term depends on one byte, and
// a sum shifted by 6 lies within [kClampLow, kClampLow + kClampSize).
constexpr int kClampLow = -320;
constexpr int kClampSize = 1024;

struct Tables {
    int32_t luma[256];
    int32_t cr_r[256], cb_g[256], cr_g[256], cb_b[256];
    uint8_t clamp[kClampSize];
    Tables() {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 74 * (i - 16);
            cr_r[i] = 102 * (i - 128);
            cb_g[i] = -25 * (i - 128);
            cr_g[i] = -52 * (i - 128);
            cb_b[i] = 129 * (i - 128);
        }
        for (int i = 0; i < kClampSize; ++i) clamp[i] = Clamp8(i + kClampLow);
    }
};

const Tables& TheTables() {
    static const Tables t;
    return t;
}

inline uint32_t Pixel(const uint8_t* clamp, int y, int r, int g, int b) {
    return uint32_t(clamp[(y + b) >> 6]) | uint32_t(clamp[(y + g) >> 6]) << 8 |
           uint32_t(clamp[(y + r) >> 6]) << 16;
}

inline void Store(uint8_t* dst, uint32_t px) {
    dst[0] = uint8_t(px);
    dst[1] = uint8_t(px >> 8);
    dst[2] = uint8_t(px >> 16);
    dst[3] = 0;
}

}  // namespace

bool YuvToRgb32(const YuvPlanes& in, int width, int height, uint8_t* out, size_t out_size) {
    const bool flip = height < 0;
    const int rows = flip ? -height : height;
    if (width <= 0 || rows <= 0 || width % 2 != 0 || rows % 2 != 0) return false;
    if (in.y == nullptr || in.u == nullptr || in.v == nullptr || out == nullptr) return false;
    if (in.y_stride < width || in.uv_stride < width / 2) return false;
    const size_t row_bytes = size_t(width) * 4;
    if (out_size / row_bytes < size_t(rows)) return false;

    const Tables& t = TheTables();
    const uint8_t* clamp = t.clamp - kClampLow;
    // Two rows at a time: they share one chroma row.
    for (int row = 0; row < rows; row += 2) {
        const uint8_t* y0 = in.y + size_t(row) * size_t(in.y_stride);
        const uint8_t* y1 = y0 + size_t(in.y_stride);
        const uint8_t* up = in.u + size_t(row / 2) * size_t(in.uv_stride);
        const uint8_t* vp = in.v + size_t(row / 2) * size_t(in.uv_stride);
        const int out0 = flip ? rows - 1 - row : row;
        const int out1 = flip ? out0 - 1 : out0 + 1;
        uint8_t* d0 = out + size_t(out0) * row_bytes;
        uint8_t* d1 = out + size_t(out1) * row_bytes;
        for (int x = 0; x < width; x += 2) {
            const int u = up[x / 2], v = vp[x / 2];
            const int r = t.cr_r[v], g = t.cb_g[u] + t.cr_g[v], b = t.cb_b[u];
            Store(d0, Pixel(clamp, t.luma[y0[x]], r, g, b));
            Store(d0 + 4, Pixel(clamp, t.luma[y0[x + 1]], r, g, b));
            Store(d1, Pixel(clamp, t.luma[y1[x]], r, g, b));
            Store(d1 + 4, Pixel(clamp, t.luma[y1[x + 1]], r, g, b));
            d0 += 8;
            d1 += 8;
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
