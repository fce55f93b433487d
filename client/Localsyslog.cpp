#include "client/Localsyslog.h"

TLocalLogForm::TLocalLogForm(TComponent* AOwner) : TForm(AOwner, "TLocalLogForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Local event log");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
