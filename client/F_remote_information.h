// The recorder's version text, read when the dialog first becomes active.
#pragma once
#include "ui/ui.h"

class TRemoteInformation : public TForm {
 public:
  explicit TRemoteInformation(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TLabel* Information;
  TButton* Return;

  void FormActivate(TObject* Sender);

 private:
  bool queried_ = false;
};
