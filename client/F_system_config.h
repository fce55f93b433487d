// The recorder's system configuration dialog.
#pragma once
#include "ui/ui.h"

class TSystemConfig : public TForm {
 public:
  explicit TSystemConfig(TComponent* AOwner);
  TButton* BtnClose;
};
