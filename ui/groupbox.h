// Group box: a framed, captioned container.
#pragma once
#include "ui/control.h"

class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void GetCreateParams(CreateParams& p) override;
  // The frame's corner on either side of the caption.
  int CaptionChrome() const override { return 16; }
  HBRUSH CtlColor(HDC dc) override;
  void WndProc(TMessage& m) override;
};
