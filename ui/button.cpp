/*
 * Wraps the system push button. A click arrives as BN_CLICKED in CommandNotify and runs Click,
 * which hands the modal result to the form before the event. The default and cancel roles are kept
 * twice, as flags here and as pointers in the form.
 */
#include "ui/button.h"

#include "ui/form.h"

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
  width_ = 75;
  height_ = 25;
  tabStop_ = true;
}

void TButton::GetCreateParams(CreateParams& p) {
  p.className = "BUTTON";
  p.style = (default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_CLIPSIBLINGS;
}

void TButton::SetParent(TControl* parent) {
  TControl::SetParent(parent);
  if (TForm* f = ParentForm()) {
    if (default_) f->DefaultButton = this;
    if (cancel_) f->CancelButton = this;
  }
}

// Clearing the flag empties the form's pointer only while it still names this button.
void TButton::SetDefault(bool d) {
  default_ = d;
  if (TForm* f = ParentForm()) {
    if (d) f->DefaultButton = this;
    else if (f->DefaultButton == this) f->DefaultButton = nullptr;
  }
  if (hwnd_) SendMessageA(hwnd_, BM_SETSTYLE, d ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetCancel(bool c) {
  cancel_ = c;
  if (TForm* f = ParentForm()) {
    if (c) f->CancelButton = this;
    else if (f->CancelButton == this) f->CancelButton = nullptr;
  }
}

void TButton::Click() {
  if (ModalResult != mrNone)
    if (TForm* f = ParentForm()) f->SetModalResult(ModalResult);
  TControl::Click();
}

bool TButton::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return false;
  Click();
  return true;
}
