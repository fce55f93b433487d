#include "Floatbar.h"

TFloat* Float = nullptr;

TFloat::TFloat(TComponent* AOwner) : TForm(AOwner, "TFloat") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Control bar");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
