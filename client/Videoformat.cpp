/*
 * Lets the user choose PAL or NTSC and stores the choice as the setting "VideoFormat", 0 for PAL
 * and 1 for NTSC. FormActivate keeps the stored number in shown_ and checks the matching button;
 * OKClick writes the new number and compares it with shown_ to decide whether a notice is due.
 */
#include "client/Videoformat.h"

#include "client/Localsettings.h"
#include "client/Shell.h"
#include "client/Settingsids.h"
#include "ui/dialogs.h"

TVideoFormatForm::TVideoFormatForm(TComponent* AOwner) : TForm(AOwner, "TVideoFormatForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Video standard");
  SetClientSize(220, 120);
  Texts.Caption(this, "ID_VIDEOFORMAT_C");
  Bevel1 = ui::Make<TPanel>(this, {this, 10, 8, 200, 64});
  Bevel1->SetBevelOuter(bvLowered);
  RadioButton1 = ui::Make<TRadioButton>(this, {Bevel1, 20, 10, 150, 17, "PAL", nullptr, settingsids::kPal});
  RadioButton2 = ui::Make<TRadioButton>(this, {Bevel1, 20, 36, 150, 17, "NTSC", nullptr, settingsids::kNtsc});
  OK = ui::Make<TButton>(this, {this, 20, 84, 75, 25, "OK", "IDOK", settingsids::kFormatOk});
  OK->ModalResult = mrOk;
  OK->SetDefault(true);
  Cancel = ui::Make<TButton>(this, {this, 125, 84, 75, 25, "Cancel", "IDCANCEL", settingsids::kFormatCancel});
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // The host book is asked for only when there is a main window; otherwise root_ stays a default
  // node.
  if (MainWindowForm()) root_ = MainHostBookRoot();
}

void TVideoFormatForm::FormActivate(TObject*) {
  // Only 1 checks NTSC. A stored 2 would show PAL, and OK would then store 0 and give the notice,
  // as 0 differs from 2.
  shown_ = SettingNumber(root_, "VideoFormat");
  (shown_ == 1 ? RadioButton2 : RadioButton1)->SetChecked(true);
  Texts.Load();
}

void TVideoFormatForm::OKClick(TObject*) {
  const int chosen = RadioButton2->Checked() ? 1 : 0;
  StoreSetting(root_, "VideoFormat", std::to_string(chosen));
  // The wall keeps its standard until the program starts again.
  if (chosen != shown_) ui::ShowBoxById(ui::BoxKind::Information, "IDM_M120", MB_OKCANCEL);
}
