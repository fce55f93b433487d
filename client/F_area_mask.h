// Privacy mask: the rectangle of one channel's picture that the recorder
// covers, edited in a small dialog that snaps it to the recorder's grid.
#pragma once
#include "recorder/config/sysconfig.h"
#include "ui/ui.h"

class TArea_mask : public TForm {
 public:
  explicit TArea_mask(TComponent* AOwner);

  TEdit *StartX, *StartY, *EdtWidth, *EdtHeight;  // the rectangle's point and size
  TButton *OK, *Cancel;
  TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6, *Title;
  TComboBox* MaskActive;  // hidden: the active flag is edited on the camera page

  void OKClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void OnEditChange(TObject* Sender);
  bool StartXExit();
  bool StartYExit();
  bool WidthExit();
  bool HeightExit();
  void SetTexts(int channel);

  // Set by any edit and never cleared: the dialog lives for the whole run.
  bool Changed = false;
  bool Filling = false;  // the boxes are being filled, not edited

 private:
  int channel_ = 0;  // the channel the title names
};

extern TArea_mask* Area_mask;

// Shows the dialog for area (host order); true after OK when something was
// ever edited. Writes X, Y, width and height on OK only, never the active flag.
bool EditAreaMask(int channel, korvex::COVERAREA* area);
