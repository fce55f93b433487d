// The e-map's picture check on arbitrary bytes: a file it passes holds the
// info header, the colour table and every row of pixels its header promises,
// so that the platform's drawing reads nothing past the file.
#include <cstdint>
#include <vector>

#include "recorder/hostbook/mapmath.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so that ASan sees any read past the end.
    const std::vector<uint8_t> in(data, data + size);
    TMapBitmapLayout layout;
    if (!CheckMapBitmap(in.data(), in.size(), &layout)) return 0;
    Check(in.size() >= 26 && in[0] == 'B' && in[1] == 'M');
    const uint32_t info = U32(in.data() + 14);
    Check(layout.InfoOffset == 14 && 14 + uint64_t(info) <= in.size());
    Check(layout.BitsOffset >= 14 + uint64_t(info) && layout.BitsOffset <= in.size());
    const int64_t rows = layout.Height < 0 ? -int64_t(layout.Height) : layout.Height;
    Check(layout.Width > 0 && layout.Width <= kMapPictureSideMax && rows > 0 && rows <= kMapPictureSideMax);
    Check(int64_t(layout.Width) * rows <= kMapPictureAreaMax);
    const bool core = info == 12;
    const uint32_t bpp = core ? U16(in.data() + 24) : U16(in.data() + 28);
    const uint32_t compression = core ? 0 : U32(in.data() + 30);
    if (compression == 0 || compression == 3) {
        const uint64_t stride = (uint64_t(layout.Width) * bpp + 31) / 32 * 4;
        Check(layout.BitsOffset + stride * uint64_t(rows) <= in.size());
    } else {
        Check(layout.Height > 0 && layout.BitsOffset + U32(in.data() + 34) <= in.size());
    }
    return 0;
}
