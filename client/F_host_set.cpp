#include "client/F_host_set.h"

THostSetForm::THostSetForm(TComponent* AOwner) : TForm(AOwner, "THostSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Host book");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
