// Privacy mask.
#pragma once
#include "ui/ui.h"

class TArea_mask : public TForm {
 public:
  explicit TArea_mask(TComponent* AOwner);
  TButton* BtnClose;
};

extern TArea_mask* Area_mask;
