#include "F_admin_connect.h"

TAdminConnect* AdminConnect = nullptr;

TAdminConnect::TAdminConnect(TComponent* AOwner) : TForm(AOwner, "TAdminConnect") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Administrator login");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
