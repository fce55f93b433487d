/*
 * Lets the operator choose the overlay items, which are kept as one number in the "OSD" setting.
 * Activation ticks a box for each bit that is set; OK adds the ticked boxes up again, stores the
 * sum and has the overlays refreshed.
 */
#include "client/Setosd.h"

#include "client/Livesession.h"
#include "client/Localsettings.h"
#include "client/Shell.h"
#include "client/Settingsids.h"

TOSDSetForm::TOSDSetForm(TComponent* AOwner) : TForm(AOwner, "TOSDSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("On-screen text");
  SetClientSize(240, 170);
  Texts.Caption(this, "ID_OSDSET_C");
  Bevel1 = ui::Make<TPanel>(this, {this, 10, 8, 220, 112});
  Bevel1->SetBevelOuter(bvLowered);
  CB_HostTime = ui::Make<TCheckBox>(this, {Bevel1, 14, 10, 190, 17, "Time", "ID_OSDSET_LC1", settingsids::kHostTime});
  CB_BitRate = ui::Make<TCheckBox>(this, {Bevel1, 14, 34, 190, 17, "Bit rate", "ID_OSDSET_LC2", settingsids::kBitRate});
  CB_HostName = ui::Make<TCheckBox>(this, {Bevel1, 14, 58, 190, 17, "Host", "ID_OSDSET_LC3", settingsids::kHostName});
  CB_ChannelInfo =
      ui::Make<TCheckBox>(this, {Bevel1, 14, 82, 190, 17, "Channel", "ID_OSDSET_LC4", settingsids::kChannelInfo});
  OK = ui::Make<TButton>(this, {this, 30, 134, 75, 25, "OK", "IDOK", settingsids::kOsdOk});
  // The button itself carries the modal result, so OKClick only has to store the choice.
  OK->ModalResult = mrOk;
  OK->SetDefault(true);
  Cancel = ui::Make<TButton>(this, {this, 135, 134, 75, 25, "Cancel", "IDCANCEL", settingsids::kOsdCancel});
  Cancel->ModalResult = mrCancel;
  CancelButton = Cancel;
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  root_ = MainHostBookRoot();
}

void TOSDSetForm::FormActivate(TObject*) {
  // One bit per box: 5 is 1 + 4 and ticks the time and the host name.
  const int mask = SettingNumber(root_, "OSD");
  if (mask & 1) CB_HostTime->SetChecked(true);
  if (mask & 2) CB_BitRate->SetChecked(true);
  if (mask & 4) CB_HostName->SetChecked(true);
  if (mask & 8) CB_ChannelInfo->SetChecked(true);
  Texts.Load();
}

void TOSDSetForm::OKClick(TObject*) {
  // The weights must match the bits tested in FormActivate. Each box has its own bit, so the sum
  // cannot carry into another.
  const int mask = (CB_HostTime->Checked() ? 1 : 0) + (CB_BitRate->Checked() ? 2 : 0) +
                   (CB_HostName->Checked() ? 4 : 0) + (CB_ChannelInfo->Checked() ? 8 : 0);
  // Stored before the refresh, so that the new mask is already in place when the overlays are
  // redone.
  StoreSetting(root_, "OSD", std::to_string(mask));
  RefreshAllOsd();
}
