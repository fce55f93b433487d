/*
 * Routes a window's paint and print messages into one path, PaintTo, which prepares the
 * background, points the canvas at the target and calls Paint. Between paints the canvas holds the
 * window's own device context, taken in HandleCreated and dropped in HandleDestroying. A region
 * set before the window exists waits in region_ until HandleCreated hands it over.
 */
#include "ui/customcontrol.h"

TCustomControl::TCustomControl(TComponent* AOwner, const std::string& className)
    : TControl(AOwner), className_(className), canvas_(new TCanvas()) {
  clickOnMouseUp_ = true;
}

TCustomControl::~TCustomControl() {
  canvas_->SetHandle(nullptr);
  // Non-null only when no window took the region; after SetWindowRgn the system owns it.
  if (region_) DeleteObject(region_);
}

void TCustomControl::GetCreateParams(CreateParams& p) {
  // A private device context per window: the canvas can draw at any time.
  ui::RegisterOwnClass(className_, CS_DBLCLKS | CS_OWNDC);
  p.className = className_;
  p.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  p.exStyle = WS_EX_CONTROLPARENT;
}

void TCustomControl::HandleCreated() {
  ownDc_ = GetDC(hwnd_);
  canvas_->SetHandle(ownDc_);
  if (region_) {
    SetWindowRgn(hwnd_, region_, TRUE);
    region_ = nullptr;
  }
}

void TCustomControl::HandleDestroying() {
  canvas_->SetHandle(nullptr);
  if (ownDc_) ReleaseDC(hwnd_, ownDc_);
  ownDc_ = nullptr;
}

TCanvas* TCustomControl::Canvas() {
  Handle();
  return canvas_.get();
}

void TCustomControl::SetRegion(HRGN region) {
  if (hwnd_) {
    SetWindowRgn(hwnd_, region, TRUE);
  } else {
    if (region_) DeleteObject(region_);
    region_ = region;
  }
}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomControl::PaintParentBackground(HDC dc) {
  if (!parent_ || !parent_->HandleAllocated()) return;
  POINT org;
  // Shifts the origin so that the parent's drawing lines up: for a control at (10, 20), the
  // parent's point (10, 20) lands on this control's (0, 0).
  OffsetViewportOrgEx(dc, -left_, -top_, &org);
  SendMessageA(parent_->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(parent_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  SetViewportOrgEx(dc, org.x, org.y, nullptr);
}

void TCustomControl::PaintTo(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HDC target = dc;
  HDC mem = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ oldBmp = nullptr;
  if (DoubleBuffered && rc.right > 0 && rc.bottom > 0) {
    mem = CreateCompatibleDC(dc);
    bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    oldBmp = SelectObject(mem, bmp);
    target = mem;
  }
  // An unbuffered control with a colour leaves its background to WM_ERASEBKGND; a new bitmap has
  // undefined contents, and clNone is not filled there, so both are filled here.
  if (DoubleBuffered || color_ == clNone) {
    if (color_ == clNone) PaintParentBackground(target);
    else FillRect(target, &rc, ColorBrush());
  }
  canvas_->SetHandle(target);
  Paint();
  canvas_->SetHandle(ownDc_);
  if (mem) {
    BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
}

void TCustomControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      if (!DoubleBuffered && color_ != clNone) {
        RECT rc;
        GetClientRect(hwnd_, &rc);
        FillRect(reinterpret_cast<HDC>(m.WParam), &rc, ColorBrush());
      }
      // Reports the background as erased even when nothing was filled, since PaintTo then fills
      // it.
      m.Result = 1;
      return;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      PaintTo(dc);
      EndPaint(hwnd_, &ps);
      m.Result = 0;
      return;
    }
    case WM_PRINTCLIENT:
      PaintTo(reinterpret_cast<HDC>(m.WParam));
      m.Result = 0;
      return;
    default:
      TControl::WndProc(m);
  }
}
