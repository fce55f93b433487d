/*
 * Lays text pixels over video pictures and turns a picture into the parts of a BMP file. All of it
 * rests on DibStride for the row length and on RowsHeld, which limits the rows to those the buffer
 * has in full, so a short buffer means fewer rows and no access past its end. The functions share
 * no state.
 */
#include "media/brenvik/picturebits.h"

#include <algorithm>
#include <cstring>

#include "media/common/bytes.h"

namespace brenvik {

size_t DibStride(int width, int bits_per_pixel) {
    if (width <= 0 || bits_per_pixel <= 0) return 0;
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 4
    // words or 16 bytes.
    return (size_t(width) * size_t(bits_per_pixel) + 31) / 32 * 4;
}

namespace {

// Rows of p that its buffer really holds.
int RowsHeld(const PictureBuffer& p, size_t stride) {
    if (stride == 0 || p.height <= 0) return 0;
    return int(std::min<size_t>(size_t(p.height), p.size / stride));
}

}  // namespace

void OverlaySurface(const PictureBuffer& surface, const PictureBuffer& picture) {
    if (surface.bits_per_pixel != picture.bits_per_pixel) return;
    if (picture.bits_per_pixel != 24 && picture.bits_per_pixel != 32) return;
    const size_t px = size_t(picture.bits_per_pixel / 8);
    const size_t sstride = DibStride(surface.width, surface.bits_per_pixel);
    const size_t pstride = DibStride(picture.width, picture.bits_per_pixel);
    const int srows = RowsHeld(surface, sstride);
    const int prows = RowsHeld(picture, pstride);
    const int cols = std::min(surface.width, picture.width);
    // Bottom-up: the top rows are the last ones in both buffers.
    const int shift = picture.height - surface.height;
    for (int r = 0; r < srows; ++r) {
        const int pr = r + shift;
        // With a 288-row picture and a 32-row surface the shift is 256, so surface row 0 lands on
        // picture row 256. A surface taller than the picture gives negative rows, which are
        // skipped.
        if (pr < 0 || pr >= prows) continue;
        const uint8_t* s = surface.bits + size_t(r) * sstride;
        uint8_t* row = picture.bits + size_t(pr) * pstride;
        for (int x = 0; x < cols; ++x) {
            const uint8_t* sp = s + size_t(x) * px;
            // A zero first byte marks the black background as see-through; white text passes.
            if (sp[0] == 0) continue;
            std::memcpy(row + size_t(x) * px, sp, px);
            uint8_t* next = nullptr;
            if (x + 1 < picture.width)
                next = row + size_t(x + 1) * px;
            else if (pr + 1 < prows)
                next = picture.bits + size_t(pr + 1) * pstride;
            // Blackens the right edge of each stroke. Going left to right matters: if the next
            // surface pixel is lit too, its own copy then replaces this black.
            if (next) std::memset(next, 0, px);
        }
    }
}

void CaptureSnapshot(const PictureBuffer& picture, size_t actual_length, Snapshot* out) {
    const size_t stride = DibStride(picture.width, picture.bits_per_pixel);
    PictureBuffer held = picture;
    // The sample may hold less than its buffer, so only rows within the actual data count.
    held.size = std::min(picture.size, actual_length);
    const int rows = RowsHeld(held, stride);
    out->width = picture.width;
    out->height = rows;
    out->bits_per_pixel = picture.bits_per_pixel;
    out->bits.assign(picture.bits, picture.bits + size_t(rows) * stride);
}

void BuildBmpHeader(int width, int height, int bits_per_pixel, uint32_t image_bytes, uint8_t out[kBmpHeaderSize]) {
    std::memset(out, 0, kBmpHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    media::PutU32LE(out + 2, uint32_t(kBmpHeaderSize) + image_bytes);
    media::PutU32LE(out + 10, uint32_t(kBmpHeaderSize));
    media::PutU32LE(out + 14, 40);
    media::PutU32LE(out + 18, uint32_t(width));
    // A positive height declares the rows bottom-up, as CaptureSnapshot stores them. Fields not
    // set here stay zero, which for the compression field means BI_RGB.
    media::PutU32LE(out + 22, uint32_t(height));
    media::PutU16LE(out + 26, 1);
    media::PutU16LE(out + 28, uint16_t(bits_per_pixel));
}

}  // namespace brenvik
