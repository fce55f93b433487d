#include "Down.h"

TFormDown::TFormDown(TComponent* AOwner) : TForm(AOwner, "TFormDown") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Search and download recordings");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
