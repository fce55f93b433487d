#include "client/Motionarea.h"

TMotionAreaSet* MotionAreaSet = nullptr;

TMotionAreaSet::TMotionAreaSet(TComponent* AOwner) : TForm(AOwner, "TMotionAreaSet") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Motion area");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
