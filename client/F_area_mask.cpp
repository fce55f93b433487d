#include "F_area_mask.h"

TArea_mask* Area_mask = nullptr;

TArea_mask::TArea_mask(TComponent* AOwner) : TForm(AOwner, "TArea_mask") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Privacy mask");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
