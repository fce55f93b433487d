#include "ui/radiobutton.h"

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner) {
  width_ = 113;
  height_ = 17;
  tabStop_ = true;
}

void TRadioButton::GetCreateParams(CreateParams& p) {
  p.className = "BUTTON";
  p.style = BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() { SendMessageA(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0); }

bool TRadioButton::Checked() const {
  if (hwnd_) return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void TRadioButton::SetChecked(bool c) {
  bool was = Checked();
  checked_ = c;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!c || was) return;
  if (parent_) {
    for (int i = 0; i < parent_->ControlCount(); ++i) {
      auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i));
      if (r && r != this) r->SetChecked(false);
    }
  }
  Click();
}

bool TRadioButton::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return false;
  SetChecked(true);
  return true;
}

HBRUSH TRadioButton::CtlColor(HDC dc) {
  if (parent_) {
    SetBkColor(dc, ColorToRGB(parent_->Color()));
    color_ = parent_->Color();
  }
  return TControl::CtlColor(dc);
}
