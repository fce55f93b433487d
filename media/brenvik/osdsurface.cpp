/*
 * Draws the on-screen texts with GDI into memory that can also be read as plain pixels. The
 * constructor sets up the device context and bitmap, Draw repaints the whole surface, and Pixels
 * then hands out the result in the picture's depth. If setup fails, bits_ stays null, Draw does
 * nothing and Pixels returns an empty buffer.
 */
#include "media/brenvik/osdsurface.h"

#include <cstring>

namespace brenvik {

OsdSurface::OsdSurface(int width, int height, int char_width)
    : width_(width), height_(height), char_width_(char_width) {
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, the row order OverlaySurface expects.
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return;
    old_bitmap_ = SelectObject(dc_, bitmap_);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    bits_ = static_cast<uint8_t*>(bits);
}

OsdSurface::~OsdSurface() {
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    if (dc_ && old_bitmap_) SelectObject(dc_, old_bitmap_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

void OsdSurface::Draw(int mask, const char* const texts[kOsdTextCount], bool caption) {
    if (!bits_) return;
    size_t lengths[kOsdTextCount];
    // The surface's font is not one of fixed cells: what each text takes
    // is measured, so no text runs into the next.
    int widths[kOsdTextCount];
    for (int i = 0; i < kOsdTextCount; ++i) {
        lengths[i] = std::strlen(texts[i]);
        SIZE size = {0, 0};
        widths[i] = lengths[i] && GetTextExtentPoint32A(dc_, texts[i], int(lengths[i]), &size) ? int(size.cx) : 0;
    }
    RECT all = {0, 0, width_, height_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (const TextPlace& p : LayoutOsd(mask, lengths, widths, caption, char_width_, width_, height_)) {
        const char* t = texts[p.text];
        int n = int(lengths[p.text]);
        SetTextColor(dc_, RGB(0, 0, 0));
        TextOutA(dc_, p.x, p.y, t, n);
        SetTextColor(dc_, RGB(255, 255, 255));
        TextOutA(dc_, p.x + 1, p.y, t, n);
    }
    // GDI may batch its drawing; the flush finishes it before Pixels reads the memory directly.
    GdiFlush();
}

PictureBuffer OsdSurface::Pixels(int bits_per_pixel) {
    const size_t stride32 = DibStride(width_, 32);
    if (!bits_) return {nullptr, 0, 0, 0, bits_per_pixel};
    // This buffer points into the DIB itself, so a later Draw changes it; the 24-bit one points
    // into rgb24_, which the next 24-bit call overwrites.
    if (bits_per_pixel == 32) return {bits_, stride32 * size_t(height_), width_, height_, 32};
    const size_t stride24 = DibStride(width_, 24);
    rgb24_.resize(stride24 * size_t(height_));
    for (int r = 0; r < height_; ++r) {
        const uint8_t* s = bits_ + size_t(r) * stride32;
        uint8_t* d = rgb24_.data() + size_t(r) * stride24;
        for (int x = 0; x < width_; ++x) {
            // Drops the fourth byte of each pixel. Rows are addressed by stride because 24-bit
            // rows may end in padding.
            d[x * 3 + 0] = s[x * 4 + 0];
            d[x * 3 + 1] = s[x * 4 + 1];
            d[x * 3 + 2] = s[x * 4 + 2];
        }
    }
    return {rgb24_.data(), rgb24_.size(), width_, height_, 24};
}

}  // namespace brenvik
