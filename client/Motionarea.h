// Motion area.
#pragma once
#include "ui/ui.h"

class TMotionAreaSet : public TForm {
 public:
  explicit TMotionAreaSet(TComponent* AOwner);
  TButton* BtnClose;
};

extern TMotionAreaSet* MotionAreaSet;
