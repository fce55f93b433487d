#include "F_system_config.h"

TSystemConfig::TSystemConfig(TComponent* AOwner) : TForm(AOwner, "TSystemConfig") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("System configuration");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
