/*
 * Wraps GDI fonts, pens, brushes and 32-bit bitmaps, and finds text colours that stay legible on a
 * background. Fonts, pens and brushes store plain attributes and create their GDI handle when
 * Handle is first called; a changed attribute goes through Changed, which drops the handle so that
 * the next call builds a new one. A bitmap keeps its pixels in a DIB section selected into its own
 * memory DC, so canvas drawing and row access share the same memory. Resizing or loading replaces
 * that storage, and row pointers taken earlier become invalid.
 */
#include "ui/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/outfile.h"
#include "ui/canvas.h"
#include "ui/contrast.h"

COLORREF ColorToRGB(TColor c) {
  // The low byte is the GetSysColor index, so the result follows the current colour scheme.
  if (c & clSystemColor) return GetSysColor(c & 0xFF);
  if (c == clNone || c == clDefault) return RGB(0, 0, 0);
  return static_cast<COLORREF>(c) & 0xFFFFFF;
}

namespace {
// Relative luminance: undoes the gamma of each channel, then weights the three; black gives 0 and
// white 1.
double Luminance(COLORREF c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}
}  // namespace

double ContrastRatio(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 terms keep the division defined for black. Equal colours give 1, black and white 1.05
  // / 0.05 = 21, in either order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor ReadableOn(TColor text, TColor back) {
  const COLORREF t = ColorToRGB(text), b = ColorToRGB(back);
  if (ContrastRatio(t, b) >= kReadableContrast) return text;
  // Toward black on a background lighter than the middle grey, else toward white.
  const bool darken = Luminance(b) > 0.18;
  // Stops at the first readable step, so the colour moves no further than needed. At step 8 a
  // channel of 200 darkens to 200 * 24 / 32 = 150, and one of 100 lightens to 100 + 155 * 8 / 32 =
  // 138.
  for (int step = 1; step <= 32; ++step) {
    auto move = [&](int v) { return darken ? v * (32 - step) / 32 : v + (255 - v) * step / 32; };
    const COLORREF c = RGB(move(GetRValue(t)), move(GetGValue(t)), move(GetBValue(t)));
    if (ContrastRatio(c, b) >= kReadableContrast) return static_cast<TColor>(c);
  }
  return darken ? clBlack : clWhite;
}

TGraphicsObject::~TGraphicsObject() { ResetHandle(); }

void TGraphicsObject::ResetHandle() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

void TGraphicsObject::Changed() {
  // Runs while the old handle still exists, so a listener can take it out of a DC before it is
  // deleted.
  if (OnBeforeChange) OnBeforeChange();
  ResetHandle();
  if (OnChange) OnChange();
}

static int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

TFont::TFont() : name_("Tahoma"), size_(8), color_(clWindowText) {}

void TFont::SetName(const std::string& n) {
  if (n != name_) { name_ = n; Changed(); }
}
void TFont::SetSize(int points) {
  if (points != size_) { size_ = points; Changed(); }
}
// Negative, so GDI reads it as character height without internal leading: 8 points at 96 dpi give
// -11.
int TFont::Height() const { return -MulDiv(size_, ScreenDpi(), 72); }
void TFont::SetHeight(int pixels) {
  // Rounds to whole points, so Height may differ from the pixels given: 10 pixels at 96 dpi become
  // 8 points, read back as -11.
  int pts = MulDiv(pixels < 0 ? -pixels : pixels, 72, ScreenDpi());
  SetSize(pts);
}
void TFont::SetColor(TColor c) {
  if (c != color_) { color_ = c; Changed(); }
}
void TFont::SetStyle(TFontStyles s) {
  if (s != style_) { style_ = s; Changed(); }
}
void TFont::SetCharset(BYTE cs) {
  if (cs != charset_) { charset_ = cs; Changed(); }
}
void TFont::Assign(const TFont& f) {
  name_ = f.name_; size_ = f.size_; color_ = f.color_; style_ = f.style_; charset_ = f.charset_;
  // Called even when both fonts are equal, so the handle is dropped and the events fire on every
  // Assign.
  Changed();
}
HFONT TFont::Handle() {
  if (!handle_) {
    LOGFONTA lf{};
    lf.lfHeight = Height();
    lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
    lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = charset_;
    lf.lfQuality = DEFAULT_QUALITY;
    // Cuts a long name to LF_FACESIZE - 1 characters and always terminates it.
    lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectA(&lf);
  }
  return static_cast<HFONT>(handle_);
}

void TPen::SetColor(TColor c) { if (c != color_) { color_ = c; Changed(); } }
void TPen::SetWidth(int w) { if (w != width_) { width_ = w; Changed(); } }
void TPen::SetStyle(TPenStyle s) { if (s != style_) { style_ = s; Changed(); } }
void TPen::Assign(const TPen& p) { color_ = p.color_; width_ = p.width_; style_ = p.style_; Changed(); }
HPEN TPen::Handle() {
  if (!handle_) {
    // Indexed by the style's value, so the order must match TPenStyle.
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                 PS_INSIDEFRAME};
    handle_ = CreatePen(styles[style_], width_, ColorToRGB(color_));
  }
  return static_cast<HPEN>(handle_);
}

void TBrush::SetColor(TColor c) {
  // Giving a clear brush a colour makes it solid, even when it already held that colour.
  if (c != color_ || style_ == bsClear) { color_ = c; style_ = bsSolid; Changed(); }
}
void TBrush::SetStyle(TBrushStyle s) { if (s != style_) { style_ = s; Changed(); } }
void TBrush::Assign(const TBrush& b) { color_ = b.color_; style_ = b.style_; Changed(); }
HBRUSH TBrush::Handle() {
  if (!handle_) {
    if (style_ == bsClear) {
      LOGBRUSH lb{BS_NULL, 0, 0};
      handle_ = CreateBrushIndirect(&lb);
    } else {
      handle_ = CreateSolidBrush(ColorToRGB(color_));
    }
  }
  return static_cast<HBRUSH>(handle_);
}

// ---- TBitmap

TBitmap::TBitmap() = default;
TBitmap::TBitmap(int width, int height) { SetSize(width, height); }
TBitmap::~TBitmap() { Release(); }

// Detaches the canvas but keeps the object, so pointers from Canvas survive a resize. The DC gets
// its original bitmap back first, because GDI does not delete a bitmap that is still selected.
void TBitmap::Release() {
  if (canvas_) canvas_->SetHandle(nullptr);
  if (dc_) {
    SelectObject(dc_, oldBmp_);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  if (bmp_) DeleteObject(bmp_);
  bmp_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

void TBitmap::SetSize(int width, int height) {
  // A negative size changes nothing; any other, even the current one, discards the pixels.
  if (width < 0 || height < 0) return;
  Release();
  width_ = width;
  height_ = height;
  if (width == 0 || height == 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // A negative height stores the rows top-down, so row 0 starts at bits_ as ScanLine expects.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp_) { width_ = height_ = 0; return; }
  bits_ = static_cast<uint32_t*>(bits);
  std::memset(bits_, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  dc_ = CreateCompatibleDC(nullptr);
  oldBmp_ = SelectObject(dc_, bmp_);
  if (canvas_) canvas_->SetHandle(dc_);
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_.reset(new TCanvas());
    // Null while the bitmap has no storage; SetSize passes the DC on once it creates one.
    canvas_->SetHandle(dc_);
  }
  return canvas_.get();
}

uint32_t* TBitmap::ScanLine(int y) {
  if (!bits_ || y < 0 || y >= height_) return nullptr;
  // GDI batches drawing calls; flushing completes them before the caller touches the pixels
  // directly.
  GdiFlush();
  return bits_ + static_cast<size_t>(y) * static_cast<size_t>(width_);
}

const uint32_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

TColor TBitmap::Pixel(int x, int y) const {
  const uint32_t* row = ScanLine(y);
  if (!row || x < 0 || x >= width_) return clNone;
  uint32_t v = row[x];
  return RGBColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void TBitmap::SetPixel(int x, int y, TColor c) {
  uint32_t* row = ScanLine(y);
  if (!row || x < 0 || x >= width_) return;
  COLORREF rgb = ColorToRGB(c);
  // A pixel holds red in bits 16 to 23 and blue in the low byte, the reverse of COLORREF: 0x0000FF
  // becomes 0xFF0000.
  row[x] = (static_cast<uint32_t>(GetRValue(rgb)) << 16) | (static_cast<uint32_t>(GetGValue(rgb)) << 8) |
           GetBValue(rgb);
}

TColor TBitmap::EffectiveTransparentColor() const {
  if (TransparentColor != clDefault) return TransparentColor;
  // By default the bottom left pixel names the transparent colour.
  return Empty() ? clNone : Pixel(0, height_ - 1);
}

bool TBitmap::LoadFromHandle(HBITMAP src) {
  BITMAP info{};
  if (!src || !GetObjectA(src, sizeof info, &info)) return false;
  SetSize(info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight);
  if (Empty()) return false;
  HDC sdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(sdc, src);
  BitBlt(dc_, 0, 0, width_, height_, sdc, 0, 0, SRCCOPY);
  SelectObject(sdc, old);
  DeleteDC(sdc);
  return true;
}

bool TBitmap::LoadFromFile(const std::string& path) {
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  // LoadFromHandle rejects null, so a failed load returns false here.
  bool ok = LoadFromHandle(b);
  if (b) DeleteObject(b);
  return ok;
}

bool TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  bool ok = LoadFromHandle(b);
  if (b) DeleteObject(b);
  return ok;
}

bool TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
  HBITMAP b = static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  bool ok = LoadFromHandle(b);
  if (b) DeleteObject(b);
  return ok;
}

bool TBitmap::SaveToFile(const std::string& path) const {
  if (Empty()) return false;
  // Rows in the file are padded to a multiple of four bytes: a width of 5 takes 15 bytes, stored
  // as 16.
  const uint32_t stride = (static_cast<uint32_t>(width_) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(height_);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + imageSize;
  ih.biSize = sizeof ih;
  ih.biWidth = width_;
  ih.biHeight = height_;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = imageSize;
  std::vector<uint8_t> data(imageSize);
  for (int y = 0; y < height_; ++y) {
    // The positive biHeight means the file runs bottom-up, so the last row is written first.
    const uint32_t* row = ScanLine(height_ - 1 - y);
    uint8_t* out = &data[static_cast<size_t>(y) * stride];
    for (int x = 0; x < width_; ++x) {
      out[x * 3] = row[x] & 0xFF;
      out[x * 3 + 1] = (row[x] >> 8) & 0xFF;
      out[x * 3 + 2] = (row[x] >> 16) & 0xFF;
    }
  }
  base::WholeFile f;
  // The chain stops at the first failure, so Keep is reached only after every part was written.
  return f.Create(path) && f.Append(&fh, sizeof fh) && f.Append(&ih, sizeof ih) && f.Append(data.data(), data.size()) &&
         f.Keep();
}

void TBitmap::Assign(const TBitmap* other) {
  if (other == this) return;
  if (!other || other->Empty()) {
    Release();
  } else {
    SetSize(other->width_, other->height_);
    // SetSize may have failed to create the storage, leaving bits_ null.
    if (bits_)
      std::memcpy(bits_, other->bits_, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  }
  // An empty source still passes on its transparency settings; null leaves the present ones.
  if (other) {
    Transparent = other->Transparent;
    TransparentColor = other->TransparentColor;
  }
}
