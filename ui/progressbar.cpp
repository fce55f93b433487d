/*
 * Keeps range and position in fields, so they can be set before the window exists; HandleCreated
 * replays them into it, and later setters update both.
 */
#include "ui/progressbar.h"

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner) {
  width_ = 150;
  height_ = 17;
}

void TProgressBar::GetCreateParams(CreateParams& p) {
  p.className = PROGRESS_CLASSA;
  p.style = Smooth ? PBS_SMOOTH : 0;
}

void TProgressBar::HandleCreated() {
  // The range must go first: the control clamps a position to its current range, so 150 of 200
  // would be cut to the default 100.
  SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(int v) {
  min_ = v;
  if (hwnd_) SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TProgressBar::SetMax(int v) {
  max_ = v;
  if (hwnd_) SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

int TProgressBar::Position() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, PBM_GETPOS, 0, 0));
  return position_;
}

void TProgressBar::SetPosition(int v) {
  position_ = v < min_ ? min_ : v > max_ ? max_ : v;
  if (hwnd_) SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
