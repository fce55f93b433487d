#include "media/common/colour.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Sixteen pixels of two rows sharing eight chroma pairs, in unsigned 16-bit
// lanes. Each colour is 74 Y + C' with C' = the chroma term - 74 * 16 +
// 277 * 64, which keeps every sum within 32..51797; shifting right by 6 and
// taking 277 away (saturating at 0) is then the same as the arithmetic
// shift of the signed sum, and packing saturates at 255.
constexpr int kLift = 277;

inline void StoreSixteen(__m128i y8, const __m128i c[3][2], uint8_t* dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k74 = _mm_set1_epi16(74);
    const __m128i lift = _mm_set1_epi16(kLift);
    const __m128i y_lo = _mm_mullo_epi16(_mm_unpacklo_epi8(y8, zero), k74);
    const __m128i y_hi = _mm_mullo_epi16(_mm_unpackhi_epi8(y8, zero), k74);
    __m128i out[3];
    for (int k = 0; k < 3; ++k) {
        __m128i lo = _mm_subs_epu16(_mm_srli_epi16(_mm_add_epi16(y_lo, c[k][0]), 6), lift);
        __m128i hi = _mm_subs_epu16(_mm_srli_epi16(_mm_add_epi16(y_hi, c[k][1]), 6), lift);
        out[k] = _mm_packus_epi16(lo, hi);
    }
    // out: B, G, R of sixteen pixels; interleaved to B G R 0.
    const __m128i bg_lo = _mm_unpacklo_epi8(out[0], out[1]);
    const __m128i bg_hi = _mm_unpackhi_epi8(out[0], out[1]);
    const __m128i r0_lo = _mm_unpacklo_epi8(out[2], zero);
    const __m128i r0_hi = _mm_unpackhi_epi8(out[2], zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg_lo, r0_lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpackhi_epi16(bg_lo, r0_lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_unpacklo_epi16(bg_hi, r0_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), _mm_unpackhi_epi16(bg_hi, r0_hi));
}

// Converts the first width - width % 16 pixels of a row pair; returns that count.
int SixteenAtATime(const uint8_t* y0, const uint8_t* y1, const uint8_t* up, const uint8_t* vp, int width,
                   uint8_t* d0, uint8_t* d1) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i u = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(up + x / 2)), zero);
        const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(vp + x / 2)), zero);
        // C' for B, G and R: 129 U + 32, 26400 - 25 U - 52 V, 102 V + 3488.
        const __m128i cb = _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(129)), _mm_set1_epi16(32));
        const __m128i cg = _mm_sub_epi16(_mm_set1_epi16(26400),
                                         _mm_add_epi16(_mm_mullo_epi16(u, _mm_set1_epi16(25)),
                                                       _mm_mullo_epi16(v, _mm_set1_epi16(52))));
        const __m128i cr = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(102)), _mm_set1_epi16(3488));
        // Each chroma value serves two neighbouring pixels.
        const __m128i c[3][2] = {{_mm_unpacklo_epi16(cb, cb), _mm_unpackhi_epi16(cb, cb)},
                                 {_mm_unpacklo_epi16(cg, cg), _mm_unpackhi_epi16(cg, cg)},
                                 {_mm_unpacklo_epi16(cr, cr), _mm_unpackhi_epi16(cr, cr)}};
        StoreSixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y0 + x)), c, d0 + size_t(x) * 4);
        StoreSixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y1 + x)), c, d1 + size_t(x) * 4);
    }
    return x;
}
#endif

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
        int x = 0;
#if defined(__SSE2__)
        x = SixteenAtATime(y0, y1, up, vp, width, d0, d1);
        d0 += size_t(x) * 4;
        d1 += size_t(x) * 4;
#endif
        for (; x < width; x += 2) {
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
