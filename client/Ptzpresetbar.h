// PTZ presets.
#pragma once
#include "ui/ui.h"

class TFmPTZPresetBar : public TForm {
 public:
  explicit TFmPTZPresetBar(TComponent* AOwner);
  TButton* BtnClose;
};

extern TFmPTZPresetBar* FmPTZPresetBar;
