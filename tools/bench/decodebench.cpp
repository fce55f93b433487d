// The decode step of the players, natively: every video frame of a stream
// file through libxvidcore to YV12 (as the `decoder` stand-in asks for it),
// then to bottom-up RGB32. Compared in one run, each pass over the whole file
// with a fresh decoder, the methods interleaved so the machine's load falls on
// all of them alike:
//   decode     Xvid to YV12 alone
//   step       Xvid to YV12 + media::YuvToRgb32 (the players' step)
//   former     Xvid to YV12 + the scalar loop the converter was before
//   xvid-bgra  Xvid's own BGRA output, flipped
// Prints microseconds per frame (median of the passes, with the spread) and
// checks that the step's pictures equal the former loop's, byte for byte.
//
//   decodebench FILE [PASSES]
#include <xvid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/common/colour.h"
#include "media/common/frame.h"
#include "tools/bench/plainxvid.h"
#include "tools/bench/streamfile.h"

namespace {

// The converter as it was before the tables, loop for loop: one pixel at a
// time through the arithmetic, the chroma terms once per pair.
inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void FormerPut(uint8_t luma, int cr, int cg, int cb, uint8_t* px) {
    const int y = 74 * (int(luma) - 16);
    px[0] = Clamp8((y + cb) >> 6);
    px[1] = Clamp8((y + cg) >> 6);
    px[2] = Clamp8((y + cr) >> 6);
    px[3] = 0;
}

void FormerConvert(const media::YuvPlanes& in, int width, int rows, uint8_t* out) {
    const size_t row_bytes = size_t(width) * 4;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* yp = in.y + size_t(row) * size_t(in.y_stride);
        const uint8_t* up = in.u + size_t(row / 2) * size_t(in.uv_stride);
        const uint8_t* vp = in.v + size_t(row / 2) * size_t(in.uv_stride);
        uint8_t* dst = out + size_t(rows - 1 - row) * row_bytes;
        for (int x = 0; x < width; x += 2) {
            const int u = int(up[x / 2]) - 128, v = int(vp[x / 2]) - 128;
            const int cr = 102 * v, cg = -25 * u - 52 * v, cb = 129 * u;
            FormerPut(yp[x], cr, cg, cb, dst);
            FormerPut(yp[x + 1], cr, cg, cb, dst + 4);
            dst += 8;
        }
    }
}

enum Method { kDecode, kStep, kFormer, kXvidBgra, kMethods };
const char* const kNames[kMethods] = {"decode", "step", "former", "xvid-bgra"};


double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decodebench FILE [PASSES]\n");
        return 2;
    }
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<uint8_t> file = bench::ReadWhole(argv[1]);
    const std::vector<bench::Picture> pics = bench::Pictures(file);
    if (pics.empty()) {
        std::fprintf(stderr, "no video frames in %s\n", argv[1]);
        return 2;
    }
    xvid_gbl_init_t init;
    std::memset(&init, 0, sizeof init);
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);

    const int kMax = 1920 * 1088;
    std::vector<uint8_t> yuv(size_t(kMax) * 3 / 2 + 64), rgb(size_t(kMax) * 4), former(rgb.size());
    std::vector<double> us[kMethods];
    int width = 0, height = 0;
    bool same = true;
    for (int pass = 0; pass < passes; ++pass) {
        for (int m = 0; m < kMethods; ++m) {
            bench::PlainXvid d;
            if (!d.ok()) return 2;
            int w = width, hh = height;
            auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < pics.size(); ++i) {
                if (m == kXvidBgra) {
                    d.Decode(pics[i].data, pics[i].size, XVID_CSP_BGRA | XVID_CSP_VFLIP, rgb.data(),
                             (w ? w : 352) * 4, &w, &hh);
                    continue;
                }
                if (!d.Decode(pics[i].data, pics[i].size, XVID_CSP_YV12, yuv.data(), w ? w : 352, &w, &hh)) continue;
                const media::YuvPlanes planes = media::Yv12Planes(yuv.data(), w, hh);
                if (m == kStep) media::YuvToRgb32(planes, w, -hh, rgb.data(), rgb.size());
                if (m == kFormer) FormerConvert(planes, w, hh, former.data());
            }
            auto end = std::chrono::steady_clock::now();
            width = w;
            height = hh;
            us[m].push_back(std::chrono::duration<double, std::micro>(end - start).count() /
                            double(pics.size()));
        }
        // The last picture, through both converters, byte for byte (the
        // former pass left its planes and its picture behind).
        if (width > 0) {
            const size_t bytes = size_t(width) * size_t(height) * 4;
            media::YuvToRgb32(media::Yv12Planes(yuv.data(), width, height), width, -height, rgb.data(), bytes);
            same = same && std::memcmp(rgb.data(), former.data(), bytes) == 0;
        }
    }
    std::printf("decode frames=%zu size=%dx%d passes=%d identical=%s\n", pics.size(), width, height, passes,
                same ? "yes" : "NO");
    for (int m = 0; m < kMethods; ++m) {
        auto v = us[m];
        std::sort(v.begin(), v.end());
        std::printf("decode method=%s us_per_frame=%.1f min=%.1f max=%.1f\n", kNames[m], Median(us[m]), v.front(),
                    v.back());
    }
    return same ? 0 : 1;
}
