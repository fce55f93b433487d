#include "client/Mapsetting.h"

TFormMapSetting::TFormMapSetting(TComponent* AOwner) : TForm(AOwner, "TFormMapSetting") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Electronic map settings");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
