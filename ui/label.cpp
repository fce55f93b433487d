#include "ui/label.h"

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  width_ = 65;
  height_ = 13;
}

DWORD TLabel::StyleBits() const {
  DWORD s = SS_NOTIFY | SS_NOPREFIX | BorderStyleBits();
  s |= alignment_ == taCenter ? SS_CENTER : alignment_ == taRightJustify ? SS_RIGHT : SS_LEFT;
  if (!wordWrap_ && alignment_ == taLeftJustify) s = (s & ~static_cast<DWORD>(SS_LEFT)) | SS_LEFTNOWORDWRAP;
  return s;
}

void TLabel::GetCreateParams(CreateParams& p) {
  p.className = "STATIC";
  p.style = StyleBits();
  // Made at the size of its text, so that no resize follows the window's birth.
  SIZE sz;
  if (AutoSize && !wordWrap_ && alignment_ == taLeftJustify && MeasureCaption(nullptr, sz)) {
    width_ = sz.cx;
    height_ = sz.cy;
  }
}

void TLabel::HandleCreated() {
  if (AutoSize) AdjustSize();
}

namespace {
// A text's extent in a font, on the window's device context (the screen's
// before the window exists).
bool Extent(HWND hwnd, HFONT font, const std::string& t, SIZE& sz) {
  HDC dc = GetDC(hwnd);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  sz = SIZE{0, 0};
  GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return true;
}
}  // namespace

int TLabel::TextWidth(const std::string& text) {
  SIZE sz;
  return Extent(hwnd_, EffectiveFont(), text, sz) ? sz.cx : 0;
}

// The caption's extent in the label's font, with its border.
bool TLabel::MeasureCaption(HWND hwnd, SIZE& out) {
  const std::string t = Caption();
  SIZE sz;
  if (!Extent(hwnd, EffectiveFont(), t.empty() ? " " : t, sz)) return false;
  const int extra = BorderStyleBits() ? 4 : 0;
  out.cx = sz.cx + extra;
  out.cy = sz.cy + extra;
  return true;
}

void TLabel::AdjustSize() {
  if (!hwnd_ || wordWrap_) return;
  SIZE sz;
  if (!MeasureCaption(hwnd_, sz)) return;
  if (alignment_ == taLeftJustify && (sz.cx != width_ || sz.cy != height_)) SetBounds(left_, top_, sz.cx, sz.cy);
}

void TLabel::SetCaption(const std::string& s) {
  // The same text again (a form's texts applied at each activation) changes
  // nothing on the screen.
  if (hwnd_ && s == Caption()) return;
  bool transparent = color_ == clNone && hwnd_ && parent_;
  RECT before{};
  if (transparent) {
    GetWindowRect(hwnd_, &before);
    MapWindowPoints(nullptr, parent_->Handle(), reinterpret_cast<POINT*>(&before), 2);
  }
  PutCaption(s);
  if (AutoSize) AdjustSize();
  if (transparent) {
    // The parent must paint over the old text first.
    InvalidateRect(parent_->Handle(), &before, TRUE);
    RECT now = BoundsRect().ToRECT();
    InvalidateRect(parent_->Handle(), &now, TRUE);
  }
}

void TLabel::SetTransparent(bool t) {
  if (t) {
    parentColor_ = false;
    color_ = clNone;
  } else if (color_ == clNone) {
    parentColor_ = true;
  }
  Invalidate();
}

void TLabel::SetColor(TColor c) {
  parentColor_ = false;
  TControl::SetColor(c);
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  if (hwnd_) UpdateStyle(StyleBits(), SS_TYPEMASK);
}

void TLabel::SetWordWrap(bool w) {
  wordWrap_ = w;
  if (hwnd_) UpdateStyle(StyleBits(), SS_TYPEMASK);
}

HBRUSH TLabel::CtlColor(HDC dc) {
  if (parentColor_ && parent_) {
    SetTextColor(dc, ColorToRGB(EffectiveFontColor()));
    SetBkColor(dc, ColorToRGB(parent_->Color()));
    color_ = parent_->Color();
    return ColorBrush();
  }
  return TControl::CtlColor(dc);
}

TStaticText::TStaticText(TComponent* AOwner) : TLabel(AOwner) { AutoSize = false; }

DWORD TStaticText::BorderStyleBits() const {
  return border_ == sbsSunken ? SS_SUNKEN : border_ == sbsSingle ? WS_BORDER : 0;
}

void TStaticText::SetBorderStyle(TStaticBorderStyle b) {
  border_ = b;
  if (hwnd_) UpdateStyle(BorderStyleBits(), SS_SUNKEN | WS_BORDER);
}
