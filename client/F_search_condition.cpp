#include "F_search_condition.h"

TSearchCondition* SearchCondition = nullptr;

TSearchCondition::TSearchCondition(TComponent* AOwner) : TForm(AOwner, "TSearchCondition") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Search recordings");
  SetClientSize(320, 120);
  for (int i = 0; i < 16; ++i) ChannelName[i] = "Channel " + std::to_string(i + 1);
  CbxCardno = new TCheckBox(this);
  CbxCardno->SetParent(this);
  CbxCardno->SetBounds(16, 20, 100, 21);
  CbxCardno->SetCaption("Card number");
  EdtCardno = new TEdit(this);
  EdtCardno->SetParent(this);
  EdtCardno->SetBounds(124, 20, 180, 21);
  OK = new TButton(this);
  OK->SetParent(this);
  OK->SetBounds(80, 80, 75, 25);
  OK->SetCaption("OK");
  OK->ModalResult = mrOk;
  Cancel = new TButton(this);
  Cancel->SetParent(this);
  Cancel->SetBounds(165, 80, 75, 25);
  Cancel->SetCaption("Cancel");
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
}
