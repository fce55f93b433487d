// Host book.
#pragma once
#include "ui/ui.h"

class THostSetForm : public TForm {
 public:
  explicit THostSetForm(TComponent* AOwner);
  TButton* BtnClose;
};
