/*
 * Paints a bevelled box with a centred caption. The setters store a value and invalidate the
 * window, and Paint later redraws everything from the stored state.
 */
#include "ui/panel.h"

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner, "TPanel") {
  width_ = 185;
  height_ = 41;
}

void TPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut b) {
  bevelInner_ = b;
  Invalidate();
}

void TPanel::SetCaption(const std::string& s) {
  TCustomControl::SetCaption(s);
  Invalidate();
}

void TPanel::Paint() {
  HDC dc = Canvas()->Handle();
  RECT rc;
  GetClientRect(hwnd_, &rc);
  auto bevel = [&](TBevelCut b) {
    if (b == bvNone) return;
    // BF_ADJUST shrinks rc by the edge just drawn, so the inner bevel nests inside the outer one
    // and the caption is centred in what remains.
    DrawEdge(dc, &rc, b == bvRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  };
  bevel(bevelOuter_);
  bevel(bevelInner_);
  std::string text = Caption();
  if (!text.empty()) {
    HGDIOBJ old = SelectObject(dc, EffectiveFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(enabled_ ? EffectiveFontColor() : clGrayText));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, old);
  }
  TCustomControl::Paint();
}
