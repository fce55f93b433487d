// The off-screen surface the on-screen texts are drawn on: a 32-bit
// bottom-up DIB section of the player's picture size, white text on black.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "media/brenvik/picturebits.h"
#include "media/brenvik/textlayout.h"

namespace brenvik {

class OsdSurface {
public:
    OsdSurface(int width, int height, int char_width);
    ~OsdSurface();
    OsdSurface(const OsdSurface&) = delete;
    OsdSurface& operator=(const OsdSurface&) = delete;

    bool ok() const { return bits_ != nullptr; }

    // Fills black and draws the texts (each in black, then in white one pixel
    // to the right) where LayoutOsd puts them.
    void Draw(int mask, const char* const texts[kOsdTextCount], bool caption);
    // The surface at 24 or 32 bits per pixel, bottom-up.
    PictureBuffer Pixels(int bits_per_pixel);

private:
    int width_;
    int height_;
    int char_width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    uint8_t* bits_ = nullptr;
    std::vector<uint8_t> rgb24_;
};

}  // namespace brenvik
