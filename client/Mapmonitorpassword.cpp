#include "client/Mapmonitorpassword.h"

TMapMonitorForm* MapMonitorForm = nullptr;

TMapMonitorForm::TMapMonitorForm(TComponent* AOwner) : TForm(AOwner, "TMapMonitorForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Password");
  SetClientSize(260, 100);
  EdtPassword = ui::Make<TEdit>(this, {this, 40, 20, 180, 21});
  EdtPassword->SetMaxLength(8);
  EdtPassword->SetPasswordChar('*');
  OK = ui::Make<TButton>(this, {this, 45, 60, 75, 25, "OK"});
  OK->ModalResult = mrOk;
  Cancel = ui::Make<TButton>(this, {this, 140, 60, 75, 25, "Cancel"});
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
}
