/*
 * Lets the operator choose after how long idle sessions are cut, and whether to reconnect. The
 * choice is stored in the host book's root as a code: 1 for 30 minutes, 2 for one hour, 3 for two
 * hours and 0 for never. Activation turns the stored code back into a radio button, and OK both
 * hands the values to the running program and writes them to the book.
 */
#include "client/F_disconnect_time.h"

#include "client/Localsettings.h"
#include "client/Shell.h"
#include "client/Settingsids.h"

TDisconnectTimeForm::TDisconnectTimeForm(TComponent* AOwner) : TForm(AOwner, "TDisconnectTimeForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Disconnect time");
  SetClientSize(340, 200);
  Texts.Caption(this, "ID_DISCONNECTTIME_C");
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 10, 8, 320, 148, "Disconnect after", "ID_DISCONNECTTIME_LC1"});
  RB_1 = ui::Make<TRadioButton>(this, {GroupBox1, 16, 22, 200, 17, "30 minutes", nullptr, settingsids::kRB1});
  RB_2 = ui::Make<TRadioButton>(this, {GroupBox1, 16, 44, 200, 17, "1 hour", nullptr, settingsids::kRB2});
  RB_3 = ui::Make<TRadioButton>(this, {GroupBox1, 16, 66, 200, 17, "2 hours", nullptr, settingsids::kRB3});
  RB_4 = ui::Make<TRadioButton>(this, {GroupBox1, 16, 88, 200, 17, "Never", "ID_DISCONNECTTIME_LC2", settingsids::kRB4});
  CbxAutoReconnect = ui::Make<TCheckBox>(
      this, {GroupBox1, 32, 114, 200, 17, "Reconnect", "ID_DISCONNECTTIME_LC3", settingsids::kAutoReconnect});
  CbxAutoReconnect->SetEnabled(false);
  RB_1->SetChecked(true);
  // The three times put their number before the unit's text.
  Texts.AfterLoad = [this] {
    RB_1->SetCaption("30" + ui::LoadText("IDS_MINUTE"));
    RB_2->SetCaption("1" + ui::LoadText("IDS_HOUR"));
    RB_3->SetCaption("2" + ui::LoadText("IDS_HOUR"));
  };
  OK = ui::Make<TButton>(this, {this, 80, 164, 75, 25, "OK", "IDOK", settingsids::kDisconnectOk});
  OK->ModalResult = mrOk;
  OK->SetDefault(true);
  Cancel = ui::Make<TButton>(this, {this, 185, 164, 75, 25, "Cancel", "IDCANCEL", settingsids::kDisconnectCancel});
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;

  // All four buttons share one handler, so choosing any of the times also updates the reconnect
  // box.
  for (TRadioButton* rb : {RB_1, RB_2, RB_3, RB_4}) rb->OnClick = [this](TObject* s) { RB_4Click(s); };
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  root_ = MainHostBookRoot();
}

void TDisconnectTimeForm::FormActivate(TObject*) {
  const int code = SettingNumber(root_, "DisconnectTime");
  // Code 1 and any unknown code select 30 minutes.
  TRadioButton* chosen = code == 0 ? RB_4 : code == 2 ? RB_2 : code == 3 ? RB_3 : RB_1;
  chosen->SetChecked(true);
  CbxAutoReconnect->SetEnabled(code == 0);
  // Without a root or the attribute, reconnecting counts as on; a stored value must be exactly 1.
  const bool reconnect = !root_ || !root_.HasAttribute("AutoReconnect") || SettingText(root_, "AutoReconnect") == "1";
  CbxAutoReconnect->SetChecked(reconnect);
  Texts.Load();
}

void TDisconnectTimeForm::RB_4Click(TObject*) {
  // Reconnecting can be chosen only together with never; picking a time clears the tick, so OK
  // then stores 0.
  if (RB_4->Checked()) {
    CbxAutoReconnect->SetEnabled(true);
  } else {
    CbxAutoReconnect->SetEnabled(false);
    CbxAutoReconnect->SetChecked(false);
  }
}

void TDisconnectTimeForm::OKClick(TObject*) {
  // These zeros stand for never and remain when none of the three times is checked.
  int code = 0;
  int ticks = 0;
  if (RB_1->Checked()) {
    code = 1;
    // One tick is half a minute: 30 minutes make 60 ticks, one hour 120 and two hours 240.
    ticks = 60;
  } else if (RB_2->Checked()) {
    code = 2;
    ticks = 120;
  } else if (RB_3->Checked()) {
    code = 3;
    ticks = 240;
  }
  const bool reconnect = CbxAutoReconnect->Checked();
  SetIdleDisconnect(ticks, reconnect);
  if (root_) root_.SetAttribute("AutoReconnect", reconnect ? 1 : 0);
  StoreSetting(root_, "DisconnectTime", std::to_string(code));
}
