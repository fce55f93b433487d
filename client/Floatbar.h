// Control bar.
#pragma once
#include "ui/ui.h"

class TFloat : public TForm {
 public:
  explicit TFloat(TComponent* AOwner);
  TButton* BtnClose;
};

extern TFloat* Float;
