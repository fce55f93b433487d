// The interval between synchronisation passes, kept in the host book.
#pragma once
#include "ui/ui.h"

class TTimeSetForm : public TForm {
 public:
  explicit TTimeSetForm(TComponent* owner);
  TGroupBox* GroupBox1;
  TRadioButton* RB_1;
  TRadioButton* RB_2;
  TRadioButton* RB_3;
  TRadioButton* RB_4;
  TButton* OK;
  TButton* Cancel;
  void FormActivate(TObject* Sender);
  void OKClick(TObject* Sender);
};

extern TTimeSetForm* TimeSetForm;
