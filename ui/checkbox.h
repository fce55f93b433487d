// Check box.
#pragma once
#include "ui/control.h"

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return State() == cbChecked; }
  // Raises OnClick when the state changes, as a click would.
  void SetChecked(bool c) { SetState(c ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const;
  void SetState(TCheckBoxState s);
  bool AllowGrayed = false;

 protected:
  void GetCreateParams(CreateParams& p) override;
  // The box and the gap before the text.
  int CaptionChrome() const override { return 13 + 5 + 1; }
  void HandleCreated() override;
  bool CommandNotify(WORD code) override;
  HBRUSH CtlColor(HDC dc) override;

 private:
  TCheckBoxState state_ = cbUnchecked;
};
