/*
 * Runs a group of radio buttons in code instead of leaving it to the system. A click arrives as
 * BN_CLICKED in CommandNotify and goes to SetChecked, which unchecks the siblings, moves the tab
 * stop through MarkGroup and raises Click.
 */
#include "ui/radiobutton.h"

#include <vector>

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner) {
  width_ = 113;
  height_ = 17;
  tabStop_ = true;
}

void TRadioButton::GetCreateParams(CreateParams& p) {
  p.className = "BUTTON";
  // Not the automatic style: the window never changes its own check mark, so SetChecked has to.
  p.style = BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() {
  SendMessageA(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
  MarkGroup();
}

// The group is one stop, as in a dialog's template: WS_GROUP on its first
// button, WS_TABSTOP on the checked one (the first while none is).
void TRadioButton::MarkGroup() {
  if (!parent_) return;
  std::vector<TRadioButton*> group;
  for (int i = 0; i < parent_->ControlCount(); ++i)
    if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i))) group.push_back(r);
  if (group.empty()) return;
  TRadioButton* stop = group.front();
  for (TRadioButton* r : group)
    if (r->Checked()) stop = r;
  for (TRadioButton* r : group) {
    // Siblings without a window yet are skipped; each one calls MarkGroup again from
    // HandleCreated.
    if (!r->hwnd_) continue;
    LONG_PTR style = GetWindowLongPtrA(r->hwnd_, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_GROUP | WS_TABSTOP);
    if (r == group.front()) style |= WS_GROUP;
    if (r == stop && r->tabStop_) style |= WS_TABSTOP;
    SetWindowLongPtrA(r->hwnd_, GWL_STYLE, style);
  }
}

bool TRadioButton::Checked() const {
  if (hwnd_) return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void TRadioButton::SetChecked(bool c) {
  // Taken before the change, so clicking a button that is already checked raises no second Click.
  bool was = Checked();
  checked_ = c;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!c || was) return;
  if (parent_) {
    for (int i = 0; i < parent_->ControlCount(); ++i) {
      auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i));
      // With false the call returns early, so it neither loops back here nor raises Click on the
      // sibling.
      if (r && r != this) r->SetChecked(false);
    }
  }
  MarkGroup();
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
