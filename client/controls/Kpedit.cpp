/*
 * Draws the edit's two outermost pixel rings itself: the outer one lit by mouse or focus, the
 * inner one in the control's own colour. For messages that can change the look, the base class
 * acts first and DrawFrame then paints over its result. inside_ keeps the hover state between
 * messages, while the focus is asked of Windows at each draw.
 */
#include "client/controls/Kpedit.h"

TKpEdit::TKpEdit(TComponent* AOwner)
    : TEdit(AOwner), enterColor_(RGBColor(123, 158, 189)), leaveColor_(RGBColor(123, 158, 189)) {
  height_ = 21;
}

void TKpEdit::GetCreateParams(CreateParams& p) {
  TEdit::GetCreateParams(p);
  // Flat: a plain one-pixel border that the frame is painted over.
  p.exStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  p.style |= WS_BORDER;
}

void TKpEdit::SetMouseEnterColor(TColor c) {
  if (c == enterColor_) return;
  enterColor_ = c;
  DrawFrame();
}

void TKpEdit::SetMouseLeaveColor(TColor c) {
  if (c == leaveColor_) return;
  leaveColor_ = c;
  DrawFrame();
}

void TKpEdit::DrawFrame() {
  if (!hwnd_) return;
  HDC dc = GetWindowDC(hwnd_);
  if (!dc) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  // A window DC counts from the window's own corner, so the screen rectangle is moved to 0,0.
  OffsetRect(&r, -r.left, -r.top);
  bool lit = inside_ || GetFocus() == hwnd_;
  HBRUSH outer = CreateSolidBrush(ColorToRGB(lit ? enterColor_ : leaveColor_));
  FrameRect(dc, &r, outer);
  InflateRect(&r, -1, -1);
  HBRUSH inner = CreateSolidBrush(ColorToRGB(color_));
  FrameRect(dc, &r, inner);
  DeleteObject(outer);
  DeleteObject(inner);
  ReleaseDC(hwnd_, dc);
}

void TKpEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
      TEdit::WndProc(m);
      DrawFrame();
      return;
    case WM_MOUSEMOVE:
      // Tested before the base sees the message, so that the move that enters the control redraws
      // the frame and later ones do not.
      if (!mouseInside_ && enabled_) {
        TEdit::WndProc(m);   // starts the leave tracking
        inside_ = true;
        DrawFrame();
        return;
      }
      break;
    case WM_MOUSELEAVE:
      TEdit::WndProc(m);
      if (enabled_) {
        inside_ = false;
        DrawFrame();
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TEdit::WndProc(m);
      DrawFrame();
      return;
    default:
      break;
  }
  TEdit::WndProc(m);
}
