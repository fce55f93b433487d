// The recorder's four external switch outputs: read when the dialog becomes
// active, set one by one as the operator clicks their boxes.
#pragma once
#include "ui/ui.h"

class TFmSystemSwitch : public TForm {
 public:
  explicit TFmSystemSwitch(TComponent* AOwner);

  TGroupBox* GroupBox1;
  TLabel* Labels[4];
  TCheckBox* Boxes[4];  // Tag: the switch number, 1..4

  void FormActivate(TObject* Sender);
  void CheckBox1Click(TObject* Sender);

 private:
  // The labels' names for this recorder from "SwitchName.ini", when it has them.
  void ReadSwitchNames();
  // The session is gone: every box is greyed, as none can be set any more.
  void SessionEnded();
  bool filling_ = false;  // the boxes show the recorder's state, nobody clicked
};

extern TFmSystemSwitch* FmSystemSwitch;
