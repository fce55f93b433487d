/*
 * Two sliders that report the mouse to their parent by posted messages. The volume slider is drawn
 * and tracked here by hand: a press captures the mouse, moves update the value, and the end of the
 * drag is told once, whether it came by release or by loss of the capture. The position slider
 * leaves its work to the track bar and only adds the notices of press and release.
 */
#include "usbreader/sliders.h"

#include <windowsx.h>

#include "usbreader/core/texts.h"

namespace dorrak {

TVolumeSlider::TVolumeSlider(TComponent* owner) : TCustomControl(owner, "TVolumeSlider") {}

// Sets the value without telling the parent; only the mouse does that. The value is taken as
// given, with no check against maximum_.
void TVolumeSlider::SetValue(int v) {
  value_ = v;
  Invalidate();
}

int TVolumeSlider::ValueAt(int x) const {
  const TRect r = ClientRect();
  return VolumeSliderValue(x, r.Left, r.Right, maximum_);
}

void TVolumeSlider::Tell(UINT message, int value) {
  if (Parent()) PostMessageA(Parent()->Handle(), message, static_cast<WPARAM>(value), 0);
}

void TVolumeSlider::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 1;   // Paint draws the ground with the thumb, without flicker between them
      return;
    case WM_ENABLE:
      Invalidate();
      break;
    case WM_LBUTTONDOWN:
      dragging_ = true;
      // With the capture, moves outside the slider still arrive. Their x may be negative, which
      // GET_X_LPARAM keeps.
      SetCapture(Handle());
      value_ = ValueAt(GET_X_LPARAM(m.LParam));
      Invalidate();
      Tell(kVolumePressed, value_);
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (dragging_) {
        value_ = ValueAt(GET_X_LPARAM(m.LParam));
        Invalidate();
        Tell(kVolumeDragged, value_);
      }
      break;
    case WM_CAPTURECHANGED:
      // The mouse taken away mid-drag (the slider turned off, another window
      // capturing) ends the drag as a release would.
      if (dragging_ && reinterpret_cast<HWND>(m.LParam) != Handle()) {
        dragging_ = false;
        Invalidate();
        Tell(kVolumeReleased, 0);
      }
      break;
    case WM_LBUTTONUP:
      if (dragging_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag
        // still set the release would be told twice.
        dragging_ = false;
        ReleaseCapture();
        Invalidate();
        Tell(kVolumeReleased, 0);
      }
      m.Result = 0;
      return;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

void TVolumeSlider::Paint() {
  HDC dc = Canvas()->Handle();
  const TRect c = ClientRect();
  RECT r{c.Left, c.Top, c.Right, c.Bottom};
  const COLORREF menu = GetSysColor(COLOR_MENU);
  HBRUSH ground = CreateSolidBrush(menu);
  FillRect(dc, &r, ground);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  const RECT b{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  POINT wedge[3] = {{b.left, b.bottom}, {b.right, b.top}, {b.right, b.bottom}};
  HGDIOBJ oldBrush = SelectObject(dc, ground);
  // The wedge is filled without an outline; its light and dark edges are drawn afterwards.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, wedge, 3);
  SelectObject(dc, light);
  MoveToEx(dc, b.right, b.top, nullptr);
  LineTo(dc, b.right, b.bottom);
  LineTo(dc, b.left, b.bottom);
  SelectObject(dc, dark);
  MoveToEx(dc, b.left, b.bottom, nullptr);
  LineTo(dc, b.right, b.top);
  // A disabled slider shows no thumb.
  if (IsWindowEnabled(Handle())) {
    const RECT t{r.left + 7, r.top + 1, r.right - 5, r.bottom - 1};
    // In a client area 112 wide the track runs from 7 to 107; value 50 of a maximum of 100 puts
    // the thumb at 7 + 50 - 5 = 52, reaching to 60.
    const int x = t.left + static_cast<int>(static_cast<double>(t.right - t.left) / maximum_ * value_) - 5;
    RECT thumb{x, t.top, x + 8, t.bottom};
    HBRUSH face = CreateSolidBrush(dragging_ ? RGB(220, 220, 220) : menu);
    FillRect(dc, &thumb, face);
    DeleteObject(face);
    DrawEdge(dc, &thumb, BDR_RAISEDOUTER | BDR_RAISEDINNER, BF_RECT);
  }
  // Pens and brush must be out of the DC before they are deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(dark);
  DeleteObject(light);
  DeleteObject(ground);
}

// The press is posted before the track bar handles the click, the release after it, when the bar
// has finished with the mouse. The parent gets the slider's handle in lParam.
void TPositionSlider::WndProc(TMessage& m) {
  const UINT msg = m.Msg;
  HWND parent = Parent() ? Parent()->Handle() : nullptr;
  if (msg == WM_LBUTTONDOWN && parent) PostMessageA(parent, kPositionPressed, 0, reinterpret_cast<LPARAM>(Handle()));
  TTrackBar::WndProc(m);
  if (msg == WM_LBUTTONUP && parent) PostMessageA(parent, kPositionReleased, 0, reinterpret_cast<LPARAM>(Handle()));
}

}  // namespace dorrak
