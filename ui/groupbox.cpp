#include "ui/groupbox.h"

TGroupBox::TGroupBox(TComponent* AOwner) : TControl(AOwner) {
  width_ = 185;
  height_ = 105;
}

void TGroupBox::GetCreateParams(CreateParams& p) {
  p.className = "BUTTON";
  p.style = BS_GROUPBOX | WS_CLIPSIBLINGS;
  p.exStyle = WS_EX_CONTROLPARENT;
}

HBRUSH TGroupBox::CtlColor(HDC dc) {
  if (parent_) {
    SetBkColor(dc, ColorToRGB(parent_->Color()));
    color_ = parent_->Color();
  }
  return TControl::CtlColor(dc);
}

void TGroupBox::WndProc(TMessage& m) {
  // The frame of a group box does not take clicks: let them through to the
  // controls inside, and paint the background the children ask for.
  if (m.Msg == WM_NCHITTEST) {
    DefaultHandler(m);
    if (m.Result == HTTRANSPARENT) m.Result = HTCLIENT;
    return;
  }
  if (m.Msg == WM_ERASEBKGND) {
    RECT rc;
    GetClientRect(hwnd_, &rc);
    FillRect(reinterpret_cast<HDC>(m.WParam), &rc, ColorBrush());
    m.Result = 1;
    return;
  }
  TControl::WndProc(m);
}
