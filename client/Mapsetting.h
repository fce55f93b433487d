// Electronic map settings.
#pragma once
#include "ui/ui.h"

class TFormMapSetting : public TForm {
 public:
  explicit TFormMapSetting(TComponent* AOwner);
  TButton* BtnClose;
};
