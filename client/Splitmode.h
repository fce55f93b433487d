// The split keypad: a modal keypad that steers the administered recorder's
// own monitor output (channel and split layout) with bare key commands.
#pragma once
#include "client/Keypadids.h"
#include "ui/ui.h"

class TF_SplitMode : public TForm {
 public:
  explicit TF_SplitMode(TComponent* AOwner);

  TfcImageBtn* Btn[10];  // Btn0 .. Btn9
  TfcImageBtn* BtnDot;   // "+0"
  TfcImageBtn* BtnFour;
  TfcImageBtn* BtnNine;
  TfcImageBtn* BtnReset;
  TfcImageBtn* BtnSix;
  TfcImageBtn* BtnThirteen;
  TfcImageBtn* BtnEnter;
  // True right after "+0": only then does "0" send its code.
  bool PlusZero = false;

  void FormKeyPress(TObject* Sender, char& Key);

 private:
  void SendKey(int code);
};

inline TF_SplitMode* F_SplitMode = nullptr;

// The main window's split keypad item: the keypad, modal, created for the time it is open.
void ShowSplitKeypad(TForm* owner);
