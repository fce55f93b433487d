#include "client/Placeholder.h"

TPlaceholderForm::TPlaceholderForm(TComponent* AOwner, const std::string& className, const std::string& caption)
    : TForm(AOwner, className) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(caption);
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
