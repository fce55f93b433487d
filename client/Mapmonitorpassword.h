// Asks for the live-view password of a channel connected from the e-map.
// OK only: Escape does nothing, the close box gives mrCancel.
#pragma once
#include <string>

#include "ui/ui.h"

class TMapMonitorForm : public TForm {
 public:
  explicit TMapMonitorForm(TComponent* AOwner);
  TLabel* Label1;
  TEdit* EdtPwd;
  TButton* OK;
  // The edit's text at the last OK, as typed.
  std::string EnteredPassword;

  void FormActivate(TObject* Sender);
  void OKClick(TObject* Sender);
};

extern TMapMonitorForm* MapMonitorForm;
