#include "client/Videoformat.h"

TVideoFormatForm* VideoFormatForm = nullptr;

TVideoFormatForm::TVideoFormatForm(TComponent* AOwner) : TForm(AOwner, "TVideoFormatForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Video standard");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
