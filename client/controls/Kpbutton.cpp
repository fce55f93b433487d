/*
 * Draws a push button with gradient faces and an optional glyph, and turns mouse and key messages
 * into clicks. WndProc keeps the mouse, press and focus flags in state_, and Paint chooses the
 * face from them. The faces are cached bitmaps: whatever changes their look or size sets facesW_
 * to -1, and the next Paint rebuilds them through BuildFaces.
 */
#include "client/controls/Kpbutton.h"

#include <windowsx.h>

#include <cmath>

namespace kp {

// Colour of band i of 30, each channel interpolated by itself: i = 0 gives c1 and i = 29 gives c2.
// From 255 to 239, band 10 is 255 + round(10 * -16 / 29) = 249.
TColor GradientBandColor(int i, TColor c1, TColor c2) {
  COLORREF a = ColorToRGB(c1), b = ColorToRGB(c2);
  auto ch = [&](int shift) {
    int x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    return x + static_cast<int>(std::lround(i * (y - x) / 29.0));
  };
  return RGBColor(ch(0), ch(8), ch(16));
}

void GradientBitmap(TBitmap& bmp, int w, int h, TColor c1, TColor c2) {
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(c1);
  c->FillRect(Rect(0, 0, w, h));
  for (int i = 0; i < 30; ++i) {
    // Each band ends where the next begins, so rounding leaves no gaps. Below 30 rows some bands
    // are empty: with h = 19, band 1 runs from row 1 to row 1 and is skipped.
    int top = MulDiv(i, h, 30), bottom = MulDiv(i + 1, h, 30);   // rows top .. bottom - 1
    if (bottom <= top) continue;
    c->Brush()->SetColor(GradientBandColor(i, c1, c2));
    c->FillRect(Rect(0, top, w, bottom));
  }
}

int GlyphCount(int width, int height) {
  // The glyph is taken as a row of square images: 64 x 16 gives 4. A width that is no multiple of
  // the height, or more than four squares (80 x 16), counts as one image.
  if (height <= 0 || width % height != 0) return 1;
  int n = width / height;
  return n >= 1 && n <= 4 ? n : 1;
}

}  // namespace kp

TKpButton::TKpButton(TComponent* AOwner)
    : TCustomControl(AOwner, "TKpButton"),
      glyph_(new TBitmap()),
      normal_(new TBitmap()),
      down_(new TBitmap()),
      focus_(new TBitmap()),
      hover_(new TBitmap()) {
  width_ = 73;
  height_ = 25;
  tabStop_ = false;
  DoubleBuffered = true;
  clickOnMouseUp_ = false;   // clicks come from the button's own mouse handling
}

TKpButton::~TKpButton() = default;

void TKpButton::SetState(unsigned char s) {
  // An unchanged state returns early, so repeated messages cause no repaint.
  if (s == state_) return;
  state_ = s;
  Invalidate();
}

void TKpButton::ButtonState() { SetState(kNormal); }

void TKpButton::SetButtonStyle(TKpButtonStyle v) {
  if (v == buttonStyle_) return;
  buttonStyle_ = v;
  facesW_ = -1;
  Invalidate();
}

void TKpButton::SetLayout(TKpButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  Invalidate();
}

void TKpButton::SetGlyph(const TBitmap* b) {
  glyph_->Assign(b);
  // An empty glyph leaves the old count, which Paint does not use while the glyph is empty.
  if (!glyph_->Empty()) glyphCount_ = kp::GlyphCount(glyph_->Width(), glyph_->Height());
  Invalidate();
}

void TKpButton::SetSpace(int v) {
  if (v == space_) return;
  space_ = v;
  Invalidate();
}

void TKpButton::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  facesW_ = -1;
  Invalidate();
}

void TKpButton::SetShowBorderColor(bool v) {
  if (v == showBorderColor_) return;
  showBorderColor_ = v;
  facesW_ = -1;
  Invalidate();
}

void TKpButton::SetEnabled(bool e) {
  TCustomControl::SetEnabled(e);
  // Drops every flag, so a press or hover from before the change is not shown after it.
  state_ = kNormal;
  Invalidate();
}

void TKpButton::SetCaption(const std::string& s) {
  TCustomControl::SetCaption(s);
  if (autoSize_) facesW_ = -1;
  Invalidate();
}

void TKpButton::SetBounds(int left, int top, int width, int height) {
  // Compared before the base class takes the new size; a mere move keeps the faces.
  bool resized = width != width_ || height != height_;
  TCustomControl::SetBounds(left, top, width, height);
  if (resized) facesW_ = -1;
}

void TKpButton::Click() {
  if (!enabled_) return;
  if (ModalResult != mrNone) {
    if (TForm* f = ParentForm()) f->SetModalResult(ModalResult);
  }
  TCustomControl::Click();
}

void TKpButton::BuildFaces() {
  if (autoSize_) {
    TCanvas* c = Canvas();
    c->Font()->Assign(*Font());
    int w = c->TextWidth(Caption()) + 8, h = c->TextHeight("A") + 4;
    // The base class's SetBounds is enough, as the faces are about to be built for the new size
    // anyway.
    if (w != width_ || h != height_) TCustomControl::SetBounds(left_, top_, w, h);
  }
  // Recorded before the size test, so a button with no area is not rebuilt at every Paint.
  facesW_ = width_;
  facesH_ = height_;
  const int W = width_, H = height_;
  if (W <= 0 || H <= 0) return;
  TBitmap inner;
  kp::GradientBitmap(inner, W - 6, H - 6, RGBColor(255, 255, 255), RGBColor(239, 235, 231));
  kp::GradientBitmap(*down_, W - 2, H - 2, RGBColor(247, 243, 235), RGBColor(214, 207, 198));
  if (showBorderColor_) {
    kp::GradientBitmap(*hover_, W - 2, H - 2, RGBColor(255, 243, 206), RGBColor(231, 150, 0));
    kp::GradientBitmap(*focus_, W - 2, H - 2, RGBColor(206, 231, 255), RGBColor(109, 132, 239));
  } else {
    kp::GradientBitmap(*hover_, W - 2, H - 2, RGBColor(255, 255, 255), RGBColor(239, 235, 231));
    kp::GradientBitmap(*focus_, W - 2, H - 2, RGBColor(255, 255, 255), RGBColor(239, 235, 231));
  }
  // The inner gradient covers all but a rim of 2 pixels, which keeps the hover or focus colours. A
  // width of 73 gives a face of 71 and an inner part of 67.
  for (TBitmap* b : {hover_.get(), focus_.get()})
    BitBlt(b->DC(), 2, 2, inner.Width(), inner.Height(), inner.DC(), 0, 0, SRCCOPY);
  kp::GradientBitmap(*normal_, W - 2, H - 2, RGBColor(255, 255, 255), RGBColor(239, 235, 231));
}

void TKpButton::Paint() {
  if (facesW_ != width_ || facesH_ != height_) BuildFaces();
  // Read after BuildFaces, which may resize an auto-sized button.
  const int W = width_, H = height_;
  if (W <= 0 || H <= 0) return;
  TCanvas* c = Canvas();
  HDC dc = c->Handle();

  const TBitmap* face = normal_.get();
  // The order matters: hover wins over pressed, and the focus face shows only once the mouse has
  // left.
  if (state_ & (kInside | kReleased)) face = hover_.get();
  else if ((state_ & kHasLeft) && (state_ & kFocused)) face = focus_.get();
  else if (state_ & kPressed) face = down_.get();
  BitBlt(dc, 1, 1, W - 1, H - 1, face->DC(), 0, 0, SRCCOPY);

  c->Pen()->SetColor(RGBColor(0, 60, 115));
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsClear);
  if (buttonStyle_ == bRoundRect) c->RoundRect(0, 0, W, H, 5, 5);
  else c->Rectangle(0, 0, W, H);

  c->Font()->Assign(*Font());
  const std::string caption = Caption();
  const int tw = c->TextWidth(caption), th = c->TextHeight("A");
  int gw = 0, gh = 0;
  if (!glyph_->Empty()) {
    // Only the first image of the strip is drawn, in every state.
    gw = glyph_->Width() / glyphCount_;
    gh = glyph_->Height();
  }
  const int s = space_;
  TRect r(0, 0, W, H);
  if (gw > 0) {
    switch (layout_) {
      // Glyph, space and caption are centred as one block. With W = 73, gw = 16, s = 4 and tw =
      // 30, the block starts at 11 and the caption at 31; the glyph's place is later derived from
      // r.
      case blLeft: r = Bounds((W - (gw + s + tw)) / 2 + gw + s, (H - th) / 2, tw, th); break;
      case blRight: r = Bounds((W - (gw + s + tw)) / 2, (H - th) / 2, tw, th); break;
      case blTop: r = TRect(0, (H - gh - th) / 2 + gh + s, W, (H - gh - th) / 2 + gh + s + th); break;
      case blBottom: r = TRect(0, (H - gh - s - th) / 2, W, (H - gh - s - th) / 2 + th); break;
    }
  }
  // Equality, not a bit test: with any further flag set, glyph and caption are not shifted.
  const bool pressedOnly = state_ == kPressed;
  if (gw > 0) {
    int gx = 0, gy = 0;
    switch (layout_) {
      case blLeft: gx = r.Left - gw - s; gy = (H - gh) / 2; break;
      case blRight: gx = r.Left + tw + s; gy = (H - gh) / 2; break;
      case blTop: gx = (W - gw) / 2; gy = r.Top - gh - s; break;
      case blBottom: gx = (W - gw) / 2; gy = r.Top + th + s; break;
    }
    if (pressedOnly) {
      ++gx;
      ++gy;
    }
    // A copy, so greying a disabled glyph leaves glyph_ unchanged.
    TBitmap image(gw, gh);
    BitBlt(image.DC(), 0, 0, gw, gh, glyph_->DC(), 0, 0, SRCCOPY);
    image.Transparent = true;
    TColor key = image.EffectiveTransparentColor();
    // The key is fixed before the loop below changes pixels, and pixels of that colour are skipped
    // there to stay transparent.
    image.TransparentColor = key;
    if (!enabled_) {
      for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
          TColor p = image.Pixel(x, y);
          if (p == key) continue;
          unsigned g = ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3 + 96;
          g &= 0xFF;
          image.SetPixel(x, y, RGBColor(g, g, g));
        }
      }
    }
    c->Draw(gx, gy, &image);
  }
  if (pressedOnly) r = TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  c->Brush()->SetStyle(bsClear);
  const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (enabled_) {
    c->Font()->SetColor(Font()->Color());
    c->DrawText(r, caption, fmt);
  } else {
    // Disabled text is drawn twice, the highlight one pixel down and right and the shadow over it,
    // for an engraved look.
    c->Font()->SetColor(clBtnHighlight);
    c->DrawText(TRect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1), caption, fmt);
    c->Font()->SetColor(clBtnShadow);
    c->DrawText(r, caption, fmt);
  }
}

void TKpButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      if (!mouseInside_) {
        mouseInside_ = true;
        // Windows sends one WM_MOUSELEAVE per request, so each entry asks again. A disabled button
        // asks too, or mouseInside_ would stay true.
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
        if (enabled_) {
          SetState(static_cast<unsigned char>((state_ | kInside) & ~kHasLeft));
          if (OnMouseEnter) OnMouseEnter(this);
        }
      }
      m.Result = 0;
      return;
    case WM_MOUSELEAVE:
      mouseInside_ = false;
      if (enabled_) {
        // kPressed is kept: a press dragged off the button still shows the down face, but without
        // the shift.
        SetState(static_cast<unsigned char>((state_ | kHasLeft) & ~(kReleased | kInside)));
        if (OnMouseLeave) OnMouseLeave(this);
      }
      m.Result = 0;
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!enabled_) {
        m.Result = 0;
        return;
      }
      // The focus comes before the state: WM_SETFOCUS adds kFocused, and the plain kPressed set
      // next replaces all flags, which Paint's shift needs.
      SetFocus();
      if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) SetState(kPressed);
      FireMouse(OnMouseDown, m.Msg == WM_RBUTTONDOWN ? mbRight : m.Msg == WM_MBUTTONDOWN ? mbMiddle : mbLeft, m);
      m.Result = 0;
      return;
    case WM_LBUTTONUP:
      if (!enabled_) {
        m.Result = 0;
        return;
      }
      SetState(static_cast<unsigned char>((state_ | kReleased | kFocused) & ~kPressed));
      Click();
      // A click handler may have destroyed the window; then no OnMouseUp follows.
      if (!hwnd_) return;
      FireMouse(OnMouseUp, mbLeft, m);
      m.Result = 0;
      return;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!enabled_) {
        m.Result = 0;
        return;
      }
      FireMouse(OnMouseUp, m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle, m);
      m.Result = 0;
      return;
    case WM_KEYDOWN:
      if (enabled_ && m.WParam == VK_RETURN) {
        Click();
        m.Result = 0;
        return;
      }
      break;
    case WM_GETDLGCODE:
      // Asks the dialog manager to pass on all keys, or Return could go to the default button
      // instead of WM_KEYDOWN above.
      m.Result = DLGC_WANTALLKEYS;
      return;
    case WM_SETFOCUS:
      // Only the flag changes here; the message still goes on to the base class.
      SetState(static_cast<unsigned char>(state_ | kFocused));
      break;
    case WM_KILLFOCUS:
      SetState(static_cast<unsigned char>(state_ & ~kFocused));
      break;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}
