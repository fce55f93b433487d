// Planar YUV 4:2:0 to 32-bit RGB (bytes B, G, R, 0 per pixel).
#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

struct YuvPlanes {
    const uint8_t* y;
    const uint8_t* u;  // Cb
    const uint8_t* v;  // Cr
    int y_stride;
    int uv_stride;
};

// width a multiple of 2, |height| even; a negative height flips vertically
// (bottom-up DIB). Returns false, writing nothing, when out_size is below
// width * |height| * 4 or the sizes are invalid.
bool YuvToRgb32(const YuvPlanes& in, int width, int height, uint8_t* out, size_t out_size);

// One pixel by the same arithmetic, for tests and single-pixel work.
void YuvPixelToRgb(uint8_t y, uint8_t u, uint8_t v, uint8_t* r, uint8_t* g, uint8_t* b);

// Plane pointers of a contiguous YV12 picture (Y, then V, then U) or I420
// picture (Y, then U, then V) of the given size with strides width, width/2.
YuvPlanes Yv12Planes(const uint8_t* base, int width, int height);
YuvPlanes I420Planes(const uint8_t* base, int width, int height);

}  // namespace media
