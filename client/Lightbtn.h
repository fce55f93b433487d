// The indicator light of a video window: a round lamp in its colour, or an
// empty ring when it has none (clNone).
#pragma once
#include "ui/ui.h"

class TLightBtn : public TCustomControl {
 public:
  explicit TLightBtn(TComponent* AOwner);
  TColor LampColor() const { return lamp_; }
  void SetLampColor(TColor c);

 protected:
  void Paint() override;

 private:
  TColor lamp_ = clNone;
};
