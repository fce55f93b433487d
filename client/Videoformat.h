// Video standard.
#pragma once
#include "ui/ui.h"

class TVideoFormatForm : public TForm {
 public:
  explicit TVideoFormatForm(TComponent* AOwner);
  TButton* BtnClose;
};

extern TVideoFormatForm* VideoFormatForm;
