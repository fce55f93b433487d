// Local event log.
#pragma once
#include "ui/ui.h"

class TLocalLogForm : public TForm {
 public:
  explicit TLocalLogForm(TComponent* AOwner);
  TButton* BtnClose;
};
