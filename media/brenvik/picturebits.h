// Byte work on bottom-up RGB pictures: laying the on-screen display surface
// over a picture, capturing a snapshot, and the snapshot's BMP header. Every
// copy is clipped to both buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenvik {

// Bytes per row of a device-independent bitmap (rows padded to 4 bytes).
size_t DibStride(int width, int bits_per_pixel);

// A bottom-up picture of 24 or 32 bits per pixel in a buffer of size bytes.
struct PictureBuffer {
    uint8_t* bits;
    size_t size;
    int width;
    int height;
    int bits_per_pixel;
};

// Lays surface (bottom-up, same depth) over the top of picture: the surface's
// top row on the picture's top row. Every surface pixel whose first (blue)
// byte is non-zero is copied, and the picture pixel after it (the next one in
// the buffer) is made black. Rows and columns outside either picture are left out.
void OverlaySurface(const PictureBuffer& surface, const PictureBuffer& picture);

struct Snapshot {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 0;
    std::vector<uint8_t> bits;  // bottom-up rows of DibStride bytes
};

// Copies the rows of picture that its actual data length (at most its size)
// holds; height is cut down to those rows.
void CaptureSnapshot(const PictureBuffer& picture, size_t actual_length, Snapshot* out);

constexpr size_t kBmpHeaderSize = 54;
// BITMAPFILEHEADER and BITMAPINFOHEADER of an uncompressed bottom-up picture.
void BuildBmpHeader(int width, int height, int bits_per_pixel, uint32_t image_bytes, uint8_t out[kBmpHeaderSize]);

}  // namespace brenvik
