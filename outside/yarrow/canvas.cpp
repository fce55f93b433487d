/*
 * Keeps a window-sized DIB between paints and lays text lines over it without drawing them anew.
 * TextLayer::Update draws the lines once on black and once on white, derives from the two how each
 * touched pixel changes what lies beneath, and has MakeBlend prepare a premultiplied bitmap when a
 * single alpha blend can do the same. From then on either Apply works on a canvas's pixels or
 * Blend draws onto a DC, both from that stored result.
 */
#include "outside/yarrow/canvas.h"

#include <climits>
#include <cstring>

namespace yarrow {
namespace {

// Top-down 32-bit DIB section selected into a new memory DC.
bool MakeDib(HDC ref, int w, int h, HDC* dc, HBITMAP* bitmap, HGDIOBJ* old, uint8_t** bits) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    *bitmap = CreateDIBSection(ref, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!*bitmap || !p) {
        if (*bitmap) DeleteObject(*bitmap);
        *bitmap = nullptr;
        return false;
    }
    *dc = CreateCompatibleDC(ref);
    if (!*dc) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
        return false;
    }
    *old = SelectObject(*dc, *bitmap);
    *bits = static_cast<uint8_t*>(p);
    return true;
}

// A memory DC with a DIB section, released on leaving.
class ScratchDib {
public:
    ScratchDib(int w, int h) { ok_ = MakeDib(nullptr, w, h, &dc_, &bitmap_, &old_, &bits_); }
    ~ScratchDib() {
        if (!ok_) return;
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
        // first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    ScratchDib(const ScratchDib&) = delete;
    ScratchDib& operator=(const ScratchDib&) = delete;
    bool ok() const { return ok_; }
    HDC dc() const { return dc_; }
    uint8_t* bits() const { return bits_; }

private:
    bool ok_ = false;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint8_t* bits_ = nullptr;
};

// The texts as the player has always drawn them: shadow one pixel right and
// down in black, then the text in white, DEFAULT_GUI_FONT, from (6, 4).
int DrawLines(HDC dc, const std::vector<std::string>& lines) {
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    int y = 4;
    for (const std::string& line : lines) {
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 7, y + 1, line.c_str(), int(line.size()));
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 6, y, line.c_str(), int(line.size()));
        y += tm.tmHeight + 2;
    }
    SelectObject(dc, oldFont);
    return y + 2;
}

}  // namespace

bool Canvas::Ensure(HDC dc, int w, int h) {
    // With an unchanged size the pixels survive and dc is not looked at. Any other size drops the
    // old picture, even if making the new one then fails.
    if (dc_ && w == w_ && h == h_) return true;
    Release();
    if (w <= 0 || h <= 0) return false;
    if (!MakeDib(dc, w, h, &dc_, &bitmap_, &old_, &bits_)) return false;
    // Set only on success; after a failure the canvas is empty with size 0 x 0, and the next call
    // tries again.
    w_ = w;
    h_ = h;
    return true;
}

void Canvas::Release() {
    if (dc_) {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    w_ = h_ = 0;
}

void TextLayer::Update(const std::vector<std::string>& lines, int width) {
    if (width == width_ && lines == lines_) return;
    lines_ = lines;
    width_ = width;
    pixels_.clear();
    // An empty layer counts as blendable; Blend and Apply then draw nothing.
    blendable_ = true;
    if (lines.empty() || width <= 0) return;

    // Drawn over black and over white: per channel, black gives the texts'
    // own part (F0) and white adds how much of what lies beneath stays (F1 - F0).
    TEXTMETRICW tm{};
    {
        ScratchDib probe(1, 1);
        if (!probe.ok()) return;
        HGDIOBJ oldFont = SelectObject(probe.dc(), GetStockObject(DEFAULT_GUI_FONT));
        GetTextMetricsW(probe.dc(), &tm);
        SelectObject(probe.dc(), oldFont);
    }
    // Room for the first line's offset, each line with its 2-pixel gap, and the shadow: two lines
    // of height 13 give 4 + 2 x 15 + 4 = 38.
    const int height = 4 + int(lines.size()) * (tm.tmHeight + 2) + 4;
    ScratchDib black(width, height), white(width, height);
    if (!black.ok() || !white.ok()) return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    std::memset(black.bits(), 0, bytes);
    std::memset(white.bits(), 0xFF, bytes);
    GdiFlush();
    DrawLines(black.dc(), lines);
    DrawLines(white.dc(), lines);
    // GDI may hold drawing back in a batch; without the flush the loop could read pixels from
    // before the texts.
    GdiFlush();
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const uint8_t* f0 = black.bits() + i * 4;
        const uint8_t* f1 = white.bits() + i * 4;
        // Still black on black and white on white means the texts did not touch this pixel.
        // Leaving it out keeps later work down to the text itself.
        if (f0[0] == 0 && f0[1] == 0 && f0[2] == 0 && f1[0] == 255 && f1[1] == 255 && f1[2] == 255) continue;
        Pixel p{};
        p.offset = uint32_t(i);
        for (int c = 0; c < 3; ++c) {
            // A half-covered white edge reads 128 on black and 255 on white, so it adds 128 and
            // keeps 127. A solid shadow pixel reads 0 on both: it adds nothing and keeps nothing.
            p.add[c] = f0[c];
            p.keep[c] = uint8_t(f1[c] >= f0[c] ? f1[c] - f0[c] : 0);
        }
        pixels_.push_back(p);
    }
    MakeBlend();
}

// Goes over the pixels twice: first to test whether they suit an alpha blend and to find their
// bounding box, then to fill the blend bitmap, which covers just that box.
void TextLayer::MakeBlend() {
    blendable_ = true;
    // Starts inside out, so the first pixel sets all four edges. Right and bottom lie one past the
    // last pixel.
    box_ = RECT{width_, LONG(INT_MAX), 0, 0};
    for (const Pixel& p : pixels_) {
        const int keep = p.keep[0];
        // A blend has one alpha per pixel, so the three channels must keep the same share; text
        // smoothed per colour channel can fail this. Premultiplied colour may not exceed alpha
        // either: keep 127 allows an add of up to 128.
        if (p.keep[1] != keep || p.keep[2] != keep || p.add[0] > 255 - keep || p.add[1] > 255 - keep ||
            p.add[2] > 255 - keep)
            blendable_ = false;
        const LONG x = LONG(p.offset % uint32_t(width_)), y = LONG(p.offset / uint32_t(width_));
        box_.left = x < box_.left ? x : box_.left;
        box_.right = x + 1 > box_.right ? x + 1 : box_.right;
        box_.top = y < box_.top ? y : box_.top;
        box_.bottom = y + 1 > box_.bottom ? y + 1 : box_.bottom;
    }
    if (!blendable_ || pixels_.empty()) return;
    const int bw = box_.right - box_.left, bh = box_.bottom - box_.top;
    if (!blend_.Ensure(nullptr, bw, bh)) {
        // Apply does not depend on the blend bitmap and still works after this.
        blendable_ = false;
        return;
    }
    GdiFlush();
    std::memset(blend_.bits(), 0, size_t(bw) * size_t(bh) * 4);
    for (const Pixel& p : pixels_) {
        const int x = int(p.offset % uint32_t(width_)) - box_.left, y = int(p.offset / uint32_t(width_)) - box_.top;
        uint8_t* px = blend_.bits() + (size_t(y) * size_t(bw) + size_t(x)) * 4;
        px[0] = p.add[0];
        px[1] = p.add[1];
        px[2] = p.add[2];
        // The blend keeps 255 - alpha of the destination, so alpha is the complement of keep: 127
        // kept gives alpha 128.
        px[3] = uint8_t(255 - p.keep[0]);
    }
}

void TextLayer::Blend(HDC dc, int x, int y, int w, int h) const {
    if (pixels_.empty() || !blendable_ || !blend_.dc()) return;
    // Cut at the right and bottom to the caller's rectangle. The box never starts left of or above
    // 0, so the source origin stays (0, 0).
    const int bw = (box_.right < w ? box_.right : w) - box_.left;
    const int bh = (box_.bottom < h ? box_.bottom : h) - box_.top;
    if (bw <= 0 || bh <= 0) return;
    // Constant alpha 255 leaves the per-pixel alpha as the only weight.
    BLENDFUNCTION f{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, x + box_.left, y + box_.top, bw, bh, blend_.dc(), 0, 0, bw, bh, f);
}

void TextLayer::Apply(Canvas& canvas) const {
    if (pixels_.empty() || !canvas.bits() || width_ <= 0) return;
    const int w = canvas.width(), h = canvas.height();
    uint8_t* bits = canvas.bits();
    for (const Pixel& p : pixels_) {
        const int x = int(p.offset % uint32_t(width_));
        const int y = int(p.offset / uint32_t(width_));
        // Offsets count in the layer's width, which may differ from the canvas's; whatever falls
        // outside is skipped.
        if (x >= w || y >= h) continue;
        uint8_t* px = bits + (size_t(y) * size_t(w) + size_t(x)) * 4;
        for (int c = 0; c < 3; ++c) {
            // Adding 127 rounds to nearest. With add 128 and keep 127, a picture value of 200
            // gives 128 + (25400 + 127) / 255 = 228.
            const int v = p.add[c] + (px[c] * p.keep[c] + 127) / 255;
            px[c] = uint8_t(v > 255 ? 255 : v);
        }
    }
}

}  // namespace yarrow
