/*
 * Resizes the left-aligned control beside the bar while the mouse drags. Button down picks the
 * target and captures the mouse, each move sets a width computed from the starting point, and
 * button up ends the drag and raises OnMoved. A non-null target_ means a drag is in progress.
 */
#include "ui/splitter.h"

#include <algorithm>

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner, "TSplitter") {
  width_ = 4;
  align_ = alLeft;
  clickOnMouseUp_ = false;
}

TControl* TSplitter::Sizing() const {
  if (!parent_) return nullptr;
  for (int i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    if (c != this && c->Align() == alLeft && c->Visible() && c->Left() + c->Width() == left_) return c;
  }
  return nullptr;
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
}

void TSplitter::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      m.Result = TRUE;
      return;
    case WM_LBUTTONDOWN: {
      target_ = Sizing();
      if (!target_) break;
      POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      // Screen coordinates are needed because the bar moves during the drag, and client
      // coordinates would shift with it.
      MapWindowPoints(hwnd_, nullptr, &p, 1);
      startX_ = static_cast<int>(p.x);
      startWidth_ = target_->Width();
      SetCapture(hwnd_);
      m.Result = 0;
      return;
    }
    case WM_MOUSEMOVE:
      if (target_) {
        POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
        MapWindowPoints(hwnd_, nullptr, &p, 1);
        // The room the parent leaves beside the bar: what lies right of it now plus the target.
        int room = parent_->ClientWidth() - target_->Left() - width_;
        // Starting at width 100, a move of 50 pixels gives 150. With room 396 and MinSize 30 the
        // width stops at 366; when room is too small for both limits, the target's minimum wins.
        int w = std::max(MinSize, std::min(startWidth_ + (static_cast<int>(p.x) - startX_), room - MinSize));
        if (w != target_->Width()) {
          target_->SetWidth(w);
          target_->SetAlign(alLeft);   // realigns the parent: the bar and the rest follow
        }
        m.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (target_) {
        ReleaseCapture();
        target_ = nullptr;
        if (OnMoved) OnMoved(this);
        m.Result = 0;
        return;
      }
      break;
    case WM_CAPTURECHANGED:
      // Also reached through ReleaseCapture on button up. If capture is lost otherwise, the drag
      // ends at the last width without OnMoved.
      target_ = nullptr;
      break;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}
