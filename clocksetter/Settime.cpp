#include "clocksetter/Settime.h"

#include "clocksetter/Hostbook.h"

TTimeSetForm* TimeSetForm = nullptr;

TTimeSetForm::TTimeSetForm(TComponent* owner) : TForm(owner, "TTimeSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(250, 190);
  SetCaption("Time setting");
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(10, 8, 230, 132);
  GroupBox1->SetCaption("Set the recorders' clocks every");
  TRadioButton** rb[] = {&RB_1, &RB_2, &RB_3, &RB_4};
  const char* captions[] = {"30 minutes", "1 hour", "2 hours", "5 hours"};
  for (int i = 0; i < 4; ++i) {
    *rb[i] = new TRadioButton(GroupBox1);
    (*rb[i])->SetParent(GroupBox1);
    (*rb[i])->SetBounds(16, 22 + 26 * i, 190, 20);
    (*rb[i])->SetCaption(captions[i]);
    Texts.Caption(*rb[i], "IDS_TIMESETFORM_RB_" + std::to_string(i + 1));
  }
  RB_1->SetChecked(true);
  OK = new TButton(this);
  OK->SetParent(this);
  OK->SetBounds(40, 152, 80, 26);
  OK->SetCaption("OK");
  OK->SetDefault(true);
  DefaultButton = OK;
  Cancel = new TButton(this);
  Cancel->SetParent(this);
  Cancel->SetBounds(130, 152, 80, 26);
  Cancel->SetCaption("Cancel");
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
  Texts.Caption(this, "IDS_TIMESETFORM_CAPTION");
  Texts.Caption(GroupBox1, "IDS_TIMESETFORM_GROUPBOX1");
  Texts.Caption(OK, "IDS_TIMESETFORM_OK");
  Texts.Caption(Cancel, "IDS_TIMESETFORM_CANCEL");
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TTimeSetForm::FormActivate(TObject*) {
  TRadioButton* rb[] = {RB_1, RB_2, RB_3, RB_4};
  const int code = horiq::ReadIntervalCode();
  rb[code >= 0 && code <= 3 ? code : 0]->SetChecked(true);
  Texts.Load();
}

void TTimeSetForm::OKClick(TObject*) {
  const int code = RB_2->Checked() ? 1 : RB_3->Checked() ? 2 : RB_4->Checked() ? 3 : 0;
  std::string why;
  if (!horiq::WriteIntervalCode(code, &why)) {
    horiq::ShowHostBookError(why, "IDM_HOSTBOOK_INTERVAL_UNSAVED");
    return;
  }
  SetModalResult(mrOk);
}
