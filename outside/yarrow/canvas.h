// A window's off-screen picture, kept from one paint to the next: a memory DC
// with a top-down 32-bit DIB section the size of the window, so a paint needs
// no GDI objects made and no texts drawn. Used on the window's own thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yarrow {

class Canvas {
public:
    Canvas() = default;
    ~Canvas() { Release(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Makes the canvas w x h (compatible with dc); false when that failed.
    bool Ensure(HDC dc, int w, int h);
    HDC dc() const { return dc_; }
    // The pixels, rows top first, 4 bytes each (B, G, R, 0). Call GdiFlush
    // before touching them after GDI drew.
    uint8_t* bits() const { return bits_; }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    void Release();

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* bits_ = nullptr;
    int w_ = 0;
    int h_ = 0;
};

// Text lines with a black shadow, drawn once when they change and then laid
// over each new picture by arithmetic on its pixels: the result is what
// drawing the texts on the picture gives, shadow first.
class TextLayer {
public:
    // Redraws the layer when the lines or the canvas width changed.
    void Update(const std::vector<std::string>& lines, int width);
    // Lays the texts over the canvas's pixels.
    void Apply(Canvas& canvas) const;
    // True when one alpha blend gives what Apply gives: every pixel keeps the
    // same share of each channel and adds no more than it lets go.
    bool Blendable() const { return blendable_; }
    // Lays the texts over dc's rectangle at (x, y), w x h, with that blend.
    void Blend(HDC dc, int x, int y, int w, int h) const;

private:
    void MakeBlend();

    struct Pixel {
        uint32_t offset;  // within the layer, in pixels
        uint8_t keep[3];  // how much of the picture stays, /255, per channel
        uint8_t add[3];   // the texts' own part, per channel
    };
    std::vector<std::string> lines_;
    int width_ = -1;
    std::vector<Pixel> pixels_;
    bool blendable_ = true;
    RECT box_{0, 0, 0, 0};  // where the layer's pixels lie
    Canvas blend_;          // the box as premultiplied B, G, R, alpha
};

}  // namespace yarrow
