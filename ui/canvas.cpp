/*
 * Draws with GDI on a device context owned elsewhere, using the canvas's own pen, brush and font.
 * Shape and text calls go through Select, which puts the tools they need into the context and
 * remembers the objects found there first. Those go back when another context is set, when the
 * canvas is destroyed, or, for a single tool, just before that tool changes. Without a context
 * nothing is painted and measured sizes are 0.
 */
#include "ui/canvas.h"

TCanvas::TCanvas() {
  brush_.SetColor(clWhite);
  font_.SetColor(clBlack);
  // A selected GDI object cannot be deleted: put the original back first.
  pen_.OnBeforeChange = [this] {
    if (dc_ && oldPen_) SelectObject(dc_, oldPen_);
    // Null here makes the next Select save the original again.
    oldPen_ = nullptr;
  };
  brush_.OnBeforeChange = [this] {
    if (dc_ && oldBrush_) SelectObject(dc_, oldBrush_);
    oldBrush_ = nullptr;
  };
  font_.OnBeforeChange = [this] {
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
    oldFont_ = nullptr;
  };
}

TCanvas::~TCanvas() { Restore(); }

void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  Restore();
  dc_ = dc;
}

// dc_ stays set, so a later Select starts over and saves the originals anew.
void TCanvas::Restore() {
  if (!dc_) return;
  if (oldPen_) SelectObject(dc_, oldPen_);
  if (oldBrush_) SelectObject(dc_, oldBrush_);
  if (oldFont_) SelectObject(dc_, oldFont_);
  oldPen_ = oldBrush_ = oldFont_ = nullptr;
}

// Runs before each use, since a changed tool may have a new handle. The first SelectObject returns
// the context's original object; later ones return the canvas's own tool, which must not overwrite
// the saved original.
void TCanvas::Select(bool pen, bool brush, bool font) {
  if (!dc_) return;
  if (pen) {
    HGDIOBJ o = SelectObject(dc_, pen_.Handle());
    if (!oldPen_) oldPen_ = o;
  }
  if (brush) {
    HGDIOBJ o = SelectObject(dc_, brush_.Handle());
    if (!oldBrush_) oldBrush_ = o;
    // Text cells take the brush colour as background, unless the brush is clear.
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
    SetBkMode(dc_, brush_.Style() == bsClear ? TRANSPARENT : OPAQUE);
  }
  if (font) {
    HGDIOBJ o = SelectObject(dc_, font_.Handle());
    if (!oldFont_) oldFont_ = o;
    SetTextColor(dc_, ColorToRGB(font_.Color()));
  }
}

void TCanvas::MoveTo(int x, int y) {
  if (dc_) MoveToEx(dc_, x, y, nullptr);
  penPos_ = TPoint(x, y);
}

// Starts from penPos_ rather than the context's own position, so a line goes on from the last
// point even after SetHandle has brought another context.
void TCanvas::LineTo(int x, int y) {
  Select(true, false, false);
  if (dc_) {
    MoveToEx(dc_, penPos_.X, penPos_.Y, nullptr);
    ::LineTo(dc_, x, y);
  }
  penPos_ = TPoint(x, y);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  Select(true, true, false);
  if (dc_) ::Rectangle(dc_, l, t, r, b);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int cx, int cy) {
  Select(true, true, false);
  if (dc_) ::RoundRect(dc_, l, t, r, b, cx, cy);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
  Select(true, true, false);
  if (dc_) ::Ellipse(dc_, l, t, r, b);
}

static std::vector<POINT> ToPoints(const std::vector<TPoint>& pts) {
  std::vector<POINT> p;
  p.reserve(pts.size());
  for (const TPoint& t : pts) p.push_back(POINT{t.X, t.Y});
  return p;
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Select(true, true, false);
  std::vector<POINT> p = ToPoints(points);
  if (dc_ && !p.empty()) ::Polygon(dc_, p.data(), static_cast<int>(p.size()));
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Select(true, false, false);
  std::vector<POINT> p = ToPoints(points);
  if (dc_ && !p.empty()) ::Polyline(dc_, p.data(), static_cast<int>(p.size()));
}

// The brush handle is passed directly, so nothing needs selecting. GDI leaves out the right and
// bottom edges: 0 to 10 fills pixels 0 to 9.
void TCanvas::FillRect(const TRect& r) {
  if (!dc_ || brush_.Style() == bsClear) return;
  RECT rc = r.ToRECT();
  ::FillRect(dc_, &rc, brush_.Handle());
}

void TCanvas::FrameRect(const TRect& r) {
  if (!dc_) return;
  RECT rc = r.ToRECT();
  ::FrameRect(dc_, &rc, brush_.Handle());
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  Select(false, true, true);
  if (dc_) ::TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
  // Text 40 pixels wide drawn at x = 10 leaves the position at 50, on the same y.
  penPos_ = TPoint(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  Select(false, true, true);
  RECT rc = r.ToRECT();
  // ETO_OPAQUE fills the whole rectangle with the background colour, beyond the text as well.
  UINT opts = ETO_CLIPPED | (brush_.Style() == bsClear ? 0 : ETO_OPAQUE);
  if (dc_) ExtTextOutA(dc_, x, y, opts, &rc, text.data(), static_cast<UINT>(text.size()), nullptr);
}

void TCanvas::DrawText(const TRect& r, const std::string& text, UINT format) {
  Select(false, true, true);
  // A copy: with DT_CALCRECT the measured rectangle stays here and the caller's is unchanged.
  RECT rc = r.ToRECT();
  if (dc_) ::DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &rc, format);
}

int TCanvas::TextWidth(const std::string& text) {
  Select(false, false, true);
  SIZE sz{0, 0};
  if (dc_) GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &sz);
  return sz.cx;
}

int TCanvas::TextHeight(const std::string& text) {
  Select(false, false, true);
  SIZE sz{0, 0};
  if (dc_) GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &sz);
  return sz.cy;
}

static void Blit(HDC dst, const TRect& d, const TBitmap* bmp, const TRect& s) {
  // The picture stays selected into its own device context: draw from there.
  HDC src = bmp->DC();
  // Tested first because TransparentBlt also stretches. Otherwise equal sizes get a plain copy,
  // and a 32 x 32 picture drawn into 64 x 64 is stretched.
  if (bmp->Transparent) {
    TransparentBlt(dst, d.Left, d.Top, d.Width(), d.Height(), src, s.Left, s.Top, s.Width(), s.Height(),
                   ColorToRGB(bmp->EffectiveTransparentColor()));
  } else if (d.Width() == s.Width() && d.Height() == s.Height()) {
    BitBlt(dst, d.Left, d.Top, d.Width(), d.Height(), src, s.Left, s.Top, SRCCOPY);
  } else {
    // Shrinking with this mode drops rows and columns instead of combining their bits, which would
    // spoil the colours.
    SetStretchBltMode(dst, COLORONCOLOR);
    StretchBlt(dst, d.Left, d.Top, d.Width(), d.Height(), src, s.Left, s.Top, s.Width(), s.Height(),
               SRCCOPY);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap* bmp) {
  if (!dc_ || !bmp || bmp->Empty()) return;
  Blit(dc_, Bounds(x, y, bmp->Width(), bmp->Height()), bmp, Rect(0, 0, bmp->Width(), bmp->Height()));
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap* bmp) {
  if (!dc_ || !bmp || bmp->Empty()) return;
  Blit(dc_, r, bmp, Rect(0, 0, bmp->Width(), bmp->Height()));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* src, const TRect& source) {
  if (!dc_ || !src || !src->Handle()) return;
  SetStretchBltMode(dc_, COLORONCOLOR);
  StretchBlt(dc_, dest.Left, dest.Top, dest.Width(), dest.Height(), src->Handle(), source.Left, source.Top,
             source.Width(), source.Height(), SRCCOPY);
}

TColor TCanvas::Pixel(int x, int y) {
  if (!dc_) return clNone;
  COLORREF c = GetPixel(dc_, x, y);
  // A point outside the clipping region gives CLR_INVALID, reported as clNone just as a missing
  // context is.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  if (dc_) ::SetPixel(dc_, x, y, ColorToRGB(c));
}
