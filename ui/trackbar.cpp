/*
 * Wraps the common-controls track bar and keeps its range and position in members, so they can be
 * set before the window exists. Code moves it through SetPosition and the user through
 * ScrollNotify; both compare with position_ before raising OnChange.
 */
#include "ui/trackbar.h"

TTrackBar::TTrackBar(TComponent* AOwner) : TControl(AOwner) {
  width_ = 150;
  height_ = 45;
  tabStop_ = true;
}

void TTrackBar::GetCreateParams(CreateParams& p) {
  p.className = TRACKBAR_CLASSA;
  p.style = (Orientation == trVertical ? TBS_VERT : TBS_HORZ) | (ShowTicks ? TBS_AUTOTICKS : TBS_NOTICKS);
}

void TTrackBar::HandleCreated() {
  SendMessageA(hwnd_, TBM_SETRANGEMIN, FALSE, min_);
  SendMessageA(hwnd_, TBM_SETRANGEMAX, FALSE, max_);
  SendMessageA(hwnd_, TBM_SETPAGESIZE, 0, PageSize);
  SendMessageA(hwnd_, TBM_SETLINESIZE, 0, LineSize);
  SendMessageA(hwnd_, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
  // Sent after the range, because the control cuts a position to the range it has at that moment.
  SendMessageA(hwnd_, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetMin(int v) { SetRange(v, max_); }
void TTrackBar::SetMax(int v) { SetRange(min_, v); }

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  // A maximum below the minimum is raised to it: (5, 2) becomes 5 to 5.
  max_ = max < min ? min : max;
  if (hwnd_) {
    SendMessageA(hwnd_, TBM_SETRANGEMIN, FALSE, min_);
    SendMessageA(hwnd_, TBM_SETRANGEMAX, TRUE, max_);
  }
  // Going through SetPosition raises OnChange: position 3 in a new range of 20 to 30 becomes 20.
  if (position_ < min_ || position_ > max_) SetPosition(position_ < min_ ? min_ : max_);
}

int TTrackBar::Position() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, TBM_GETPOS, 0, 0));
  return position_;
}

void TTrackBar::SetPosition(int v) {
  v = v < min_ ? min_ : v > max_ ? max_ : v;
  // The window can be ahead of position_ before its scroll notification is handled, so both must
  // match before the call is skipped.
  if (v == position_ && (!hwnd_ || Position() == v)) return;
  position_ = v;
  if (hwnd_) SendMessageA(hwnd_, TBM_SETPOS, TRUE, v);
  if (OnChange) OnChange(this);
}

void TTrackBar::SetFrequency(int f) {
  frequency_ = f;
  if (hwnd_) SendMessageA(hwnd_, TBM_SETTICFREQ, static_cast<WPARAM>(f), 0);
}

bool TTrackBar::ScrollNotify(WORD code) {
  (void)code;
  int p = static_cast<int>(SendMessageA(hwnd_, TBM_GETPOS, 0, 0));
  // Notifications that leave the position as it was, such as the end of a drag, raise nothing.
  if (p != position_) {
    position_ = p;
    if (OnChange) OnChange(this);
  }
  return true;
}
