/*
 * Check box whose state is read from the window once there is one. BS_3STATE does not change by
 * itself on a click, so CommandNotify works out the next state and SetState sets it and raises the
 * click.
 */
#include "ui/checkbox.h"

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) {
  width_ = 97;
  height_ = 17;
  tabStop_ = true;
}

void TCheckBox::GetCreateParams(CreateParams& p) {
  p.className = "BUTTON";
  p.style = BS_3STATE;
}

void TCheckBox::HandleCreated() { SendMessageA(hwnd_, BM_SETCHECK, static_cast<WPARAM>(state_), 0); }

TCheckBoxState TCheckBox::State() const {
  if (hwnd_) return static_cast<TCheckBoxState>(SendMessageA(hwnd_, BM_GETCHECK, 0, 0));
  return state_;
}

void TCheckBox::SetState(TCheckBoxState s) {
  // An unchanged state raises no event.
  if (s == State()) return;
  state_ = s;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, static_cast<WPARAM>(s), 0);
  Click();
}

bool TCheckBox::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return false;
  // A click moves unchecked -> checked (-> grayed) -> unchecked.
  TCheckBoxState s = State();
  TCheckBoxState next = s == cbUnchecked ? cbChecked : (s == cbChecked && AllowGrayed) ? cbGrayed : cbUnchecked;
  SetState(next);
  return true;
}

HBRUSH TCheckBox::CtlColor(HDC dc) {
  // The parent's colour is taken at each paint, so the box follows it.
  if (parent_) {
    SetBkColor(dc, ColorToRGB(parent_->Color()));
    color_ = parent_->Color();
  }
  return TControl::CtlColor(dc);
}
