// Push button.
#pragma once
#include "ui/control.h"

class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);
  // Passed to the form before OnClick runs (OnClick may set the form's back to mrNone).
  TModalResult ModalResult = mrNone;
  // Enter presses the default button, Escape the cancel button of the form.
  bool Default() const { return default_; }
  void SetDefault(bool d);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool c);
  void Click() override;
  void SetParent(TControl* parent) override;

 protected:
  void GetCreateParams(CreateParams& p) override;
  bool CommandNotify(WORD code) override;

 private:
  bool default_ = false, cancel_ = false;
};
