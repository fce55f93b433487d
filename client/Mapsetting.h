// Electronic map settings.
#pragma once
#include "client/Placeholder.h"

class TFormMapSetting : public TPlaceholderForm {
 public:
  explicit TFormMapSetting(TComponent* AOwner)
      : TPlaceholderForm(AOwner, "TFormMapSetting", "Electronic map settings") {}
};
