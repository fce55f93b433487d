#include "client/Ptzpresetbar.h"

TFmPTZPresetBar* FmPTZPresetBar = nullptr;

TFmPTZPresetBar::TFmPTZPresetBar(TComponent* AOwner) : TForm(AOwner, "TFmPTZPresetBar") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("PTZ presets");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
