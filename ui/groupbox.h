// Group box: a framed, captioned container.
#pragma once
#include "ui/control.h"

class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void GetCreateParams(CreateParams& p) override;
  HBRUSH CtlColor(HDC dc) override;
  void WndProc(TMessage& m) override;
};
