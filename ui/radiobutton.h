// Radio button: checking one unchecks the other radio buttons of the same
// parent. The buttons of one parent are one tab stop; arrows move the choice.
#pragma once
#include "ui/control.h"

class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const;
  // Raises OnClick when the button becomes checked.
  void SetChecked(bool c);

 protected:
  void GetCreateParams(CreateParams& p) override;
  // The circle and the gap before the text.
  int CaptionChrome() const override { return 13 + 5 + 1; }
  void HandleCreated() override;
  bool CommandNotify(WORD code) override;
  HBRUSH CtlColor(HDC dc) override;

 private:
  void MarkGroup();
  bool checked_ = false;
};
