// Asks for the password of a channel opened from the electronic map.
#pragma once
#include "ui/ui.h"

class TMapMonitorForm : public TForm {
 public:
  explicit TMapMonitorForm(TComponent* AOwner);
  TEdit* EdtPassword;
  TButton* OK;
  TButton* Cancel;
};

extern TMapMonitorForm* MapMonitorForm;
