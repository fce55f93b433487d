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

// The caption's extent in the label's font, with its border; on the screen's
// device context before the window exists.
bool TLabel::MeasureCaption(HWND hwnd, SIZE& out) {
  HDC dc = GetDC(hwnd);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, EffectiveFont());
  std::string t = Caption();
  SIZE sz{0, 0};
  GetTextExtentPoint32A(dc, t.empty() ? " " : t.c_str(), static_cast<int>(t.empty() ? 1 : t.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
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
