#include "client/Mapmonitorpassword.h"

TMapMonitorForm* MapMonitorForm = nullptr;

TMapMonitorForm::TMapMonitorForm(TComponent* AOwner) : TForm(AOwner, "TMapMonitorForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Password");
  SetClientSize(260, 100);
  EdtPassword = new TEdit(this);
  EdtPassword->SetParent(this);
  EdtPassword->SetBounds(40, 20, 180, 21);
  EdtPassword->SetMaxLength(8);
  EdtPassword->SetPasswordChar('*');
  OK = new TButton(this);
  OK->SetParent(this);
  OK->SetBounds(45, 60, 75, 25);
  OK->SetCaption("OK");
  OK->ModalResult = mrOk;
  Cancel = new TButton(this);
  Cancel->SetParent(this);
  Cancel->SetBounds(140, 60, 75, 25);
  Cancel->SetCaption("Cancel");
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
}
