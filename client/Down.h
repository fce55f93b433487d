// Search and download recordings.
#pragma once
#include "ui/ui.h"

class TFormDown : public TForm {
 public:
  explicit TFormDown(TComponent* AOwner);
  TButton* BtnClose;
};
