// The about box: the program's name and rights line on a gradient.
#pragma once
#include "ui/ui.h"

class THelpForm : public TForm {
 public:
  explicit THelpForm(TComponent* owner);
  TLabel *LMDLabelFill1, *LMDLabelFill2;
  TButton* OK;
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
};
extern THelpForm* HelpForm;
