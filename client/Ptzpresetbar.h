// PTZ presets.
#pragma once
#include "client/Placeholder.h"

class TFmPTZPresetBar : public TPlaceholderForm {
 public:
  explicit TFmPTZPresetBar(TComponent* AOwner) : TPlaceholderForm(AOwner, "TFmPTZPresetBar", "PTZ presets") {}
};

inline TFmPTZPresetBar* FmPTZPresetBar = nullptr;
