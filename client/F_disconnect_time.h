// When idle sessions are cut, and whether dropped live windows reconnect.
#pragma once
#include "recorder/hostbook/bookdoc.h"
#include "ui/ui.h"

class TDisconnectTimeForm : public TForm {
 public:
  explicit TDisconnectTimeForm(TComponent* AOwner);
  TGroupBox* GroupBox1;
  TRadioButton* RB_1;
  TRadioButton* RB_2;
  TRadioButton* RB_3;
  TRadioButton* RB_4;
  TCheckBox* CbxAutoReconnect;
  TButton* OK;
  TButton* Cancel;

  void FormActivate(TObject* Sender);
  void RB_4Click(TObject* Sender);
  void OKClick(TObject* Sender);

 private:
  TBookNode root_;
};
