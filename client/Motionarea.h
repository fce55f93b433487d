// Motion area.
#pragma once
#include "client/Placeholder.h"

class TMotionAreaSet : public TPlaceholderForm {
 public:
  explicit TMotionAreaSet(TComponent* AOwner) : TPlaceholderForm(AOwner, "TMotionAreaSet", "Motion area") {}
};

inline TMotionAreaSet* MotionAreaSet = nullptr;
