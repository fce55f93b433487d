/*
 * Offers four intervals as radio buttons whose order is the stored code, RB_1 for 0 to RB_4 for 3.
 * FormActivate reads the code from the host book at each activation and checks its button; OKClick
 * writes the chosen one back and closes the dialog only when the write succeeded.
 */
#include "clocksetter/Settime.h"

#include "clocksetter/Hostbook.h"
#include "ui/make.h"

TTimeSetForm* TimeSetForm = nullptr;

TTimeSetForm::TTimeSetForm(TComponent* owner) : TForm(owner, "TTimeSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(320, 190);
  SetCaption("Time setting");
  GroupBox1 = ui::Make<TGroupBox>(
      this, {this, 10, 8, 300, 132, "Set the recorders' clocks every", "IDS_TIMESETFORM_GROUPBOX1"});
  TRadioButton** rb[] = {&RB_1, &RB_2, &RB_3, &RB_4};
  const char* captions[] = {"30 minutes", "1 hour", "2 hours", "5 hours"};
  for (int i = 0; i < 4; ++i) {
    const std::string id = "IDS_TIMESETFORM_RB_" + std::to_string(i + 1);
    *rb[i] = ui::Make<TRadioButton>(this, {GroupBox1, 16, 22 + 26 * i, 190, 20, captions[i], id.c_str()});
  }
  RB_1->SetChecked(true);
  OK = ui::Make<TButton>(this, {this, 75, 152, 80, 26, "OK", "IDS_TIMESETFORM_OK"});
  OK->SetDefault(true);
  DefaultButton = OK;
  Cancel = ui::Make<TButton>(this, {this, 165, 152, 80, 26, "Cancel", "IDS_TIMESETFORM_CANCEL"});
  // Cancel closes through its ModalResult. OK is given none, since OKClick must be able to keep
  // the dialog open.
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
  Texts.Caption(this, "IDS_TIMESETFORM_CAPTION");
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TTimeSetForm::FormActivate(TObject*) {
  TRadioButton* rb[] = {RB_1, RB_2, RB_3, RB_4};
  const int code = horiq::ReadIntervalCode();
  // A code without a button, say 7 or -1, falls to RB_1, the same 30 minutes IntervalMs gives it.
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
