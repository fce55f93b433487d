/*
 * Builds the settings dialog and moves eight values between the registry and its controls.
 * FormShow reads them and hands them to SetControls; a later edit reaches AnyChange, which enables
 * Apply. Apply and Confirm both go through Store, which writes the registry and then sends the
 * display mask to the player control, so PlayForm must exist by then. The registry object made by
 * FormShow serves Store until Confirm or Cancel releases it.
 */
#include "viewer/Setting.h"

#include "viewer/Playingform.h"
#include "viewer/Viewerids.h"

TSettingForm* SettingForm = nullptr;

// The given width covers field and button together. With left 16 and width 415 the field spans 16
// to 405 and the button 407 to 431, two pixels apart.
TBrowseEdit::TBrowseEdit(TForm* owner, TControl* parent, int left, int top, int width, int id, int buttonId)
    : TEdit(owner) {
  SetCtlId(id);
  SetParent(parent);
  SetBounds(left, top, width - 26, 21);
  SetReadOnly(true);
  Browse = ui::Make<TButton>(owner, {parent, left + width - 24, top, 24, 21, "...", nullptr, buttonId});
  Browse->OnClick = [this](TObject*) {
    // The dialog is given the present folder, and a false return leaves the field as it was.
    std::string folder = Text();
    if (ui::SelectDirectory("", folder)) SetText(folder);
  };
}

TSettingForm::TSettingForm(TComponent* owner) : TForm(owner, "TSettingForm") {
  using namespace viewerids;
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(479, 398);
  SetCaption("\xC9\xE8\xD6\xC3");  // settings
  LMDGroupBox1 = ui::Make<TGroupBox>(this, {this, 16, 10, 447, 120, "\xD7\xA5\xCD\xBC\xC9\xE8\xD6\xC3"});
  LMDSimpleLabel1 = ui::Make<TLabel>(this, {LMDGroupBox1, 16, 22, 0, 0,
                                            "\xC7\xEB\xD1\xA1\xD4\xF1\xCD\xBC\xC6\xAC\xB5\xC4\xB1\xA3\xB4\xE6"
                                            "\xC2\xB7\xBE\xB6\xA3\xBA"});
  LMDBrowseEdit1 = new TBrowseEdit(this, LMDGroupBox1, 16, 42, 415, kSnapshotFolder, kSnapshotBrowse);
  LMDSimpleLabel2 = ui::Make<TLabel>(this, {LMDGroupBox1, 16, 72, 0, 0,
                                            "\xC7\xEB\xD1\xA1\xD4\xF1\xCD\xBC\xC6\xAC\xB5\xC4\xB1\xA3\xB4\xE6"
                                            "\xB8\xF1\xCA\xBD\xA3\xBA"});
  LMDRadioButton1 = ui::Make<TRadioButton>(this, {LMDGroupBox1, 16, 92, 80, 20, "JPEG", nullptr, kJpeg});
  LMDRadioButton2 = ui::Make<TRadioButton>(this, {LMDGroupBox1, 120, 92, 80, 20, "BMP", nullptr, kBmp});
  // BMP and the four ticked boxes below match the initial values of the members, so the dialog
  // shows the same choice when the registry gives none.
  LMDRadioButton2->SetChecked(true);
  LMDGroupBox2 = ui::Make<TGroupBox>(this, {this, 16, 140, 447, 80, "\xC2\xBC\xCF\xF1\xC9\xE8\xD6\xC3"});
  LMDSimpleLabel3 = ui::Make<TLabel>(this, {LMDGroupBox2, 16, 22, 0, 0,
                                            "\xC7\xEB\xD1\xA1\xD4\xF1\xC2\xBC\xCF\xF1\xB5\xC4\xB1\xA3\xB4\xE6"
                                            "\xC2\xB7\xBE\xB6\xA3\xBA"});
  LMDBrowseEdit2 = new TBrowseEdit(this, LMDGroupBox2, 16, 42, 415, kClipFolder, kClipBrowse);
  LMDGroupBox3 = ui::Make<TGroupBox>(this, {this, 16, 230, 447, 110, "OSD\xB2\xCE\xCA\xFD\xC9\xE8\xD6\xC3"});
  LMDSimpleLabel4 = ui::Make<TLabel>(this, {LMDGroupBox3, 16, 22, 0, 0,
                                            "\xC7\xEB\xD1\xA1\xD4\xF1OSD\xB5\xC4\xCF\xD4\xCA\xBE\xC4\xDA\xC8\xDD"
                                            "\xA3\xBA"});
  LMDCheckBox1 = ui::Make<TCheckBox>(this, {LMDGroupBox3, 16, 46, 200, 20, "\xD6\xF7\xBB\xFA\xCA\xB1\xBC\xE4",
                                            nullptr, kOsdTime});
  LMDCheckBox2 = ui::Make<TCheckBox>(this, {LMDGroupBox3, 230, 46, 200, 20, "\xC2\xEB\xC1\xF7\xCB\xD9\xC2\xCA",
                                            nullptr, kOsdRate});
  LMDCheckBox3 = ui::Make<TCheckBox>(this, {LMDGroupBox3, 16, 76, 200, 20, "\xD6\xF7\xBB\xFA\xC3\xFB\xB3\xC6",
                                            nullptr, kOsdName});
  LMDCheckBox4 = ui::Make<TCheckBox>(this, {LMDGroupBox3, 230, 76, 200, 20, "\xCD\xA8\xB5\xC0\xD0\xC5\xCF\xA2",
                                            nullptr, kOsdInfo});
  for (TCheckBox* c : {LMDCheckBox1, LMDCheckBox2, LMDCheckBox3, LMDCheckBox4}) c->SetChecked(true);
  ApplyButton = ui::Make<TButton>(this, {this, 130, 356, 90, 28, "\xD3\xA6  \xD3\xC3", nullptr, kApply});
  ConfirmButton = ui::Make<TButton>(this, {this, 250, 356, 90, 28, "\xC8\xB7   \xB6\xA8", nullptr, kConfirm});
  CancelButton = ui::Make<TButton>(this, {this, 370, 356, 90, 28, "\xC8\xA1  \xCF\xFB", nullptr, kCancel});
  // Nothing has been edited yet, so there is nothing to apply.
  ApplyButton->SetEnabled(false);
  CancelButton->SetCancel(true);   // Escape; the form's own member is hidden by this one's name

  // Ties each built-in caption to a text id. FormShow calls Load on each showing, so a change of
  // language reaches the dialog the next time it opens.
  Texts.Caption(this, "IDS_SETTINGS_CAPTION");
  Texts.Caption(LMDGroupBox1, "IDS_SETTINGS_GROUP1");
  Texts.Caption(LMDGroupBox2, "IDS_SETTINGS_GROUP2");
  Texts.Caption(LMDGroupBox3, "IDS_SETTINGS_GROUP3");
  Texts.Caption(LMDSimpleLabel1, "IDS_SETTINGS_STATIC1");
  Texts.Caption(LMDSimpleLabel2, "IDS_SETTINGS_STATIC2");
  Texts.Caption(LMDSimpleLabel3, "IDS_SETTINGS_STATIC3");
  Texts.Caption(LMDSimpleLabel4, "IDS_SETTINGS_STATIC4");
  Texts.Caption(LMDCheckBox1, "ID_OSDSET_LC1");
  Texts.Caption(LMDCheckBox2, "ID_OSDSET_LC2");
  Texts.Caption(LMDCheckBox3, "ID_OSDSET_LC3");
  Texts.Caption(LMDCheckBox4, "ID_OSDSET_LC4");
  Texts.Caption(ConfirmButton, "IDOK");
  Texts.Caption(CancelButton, "IDCANCEL");
  Texts.Caption(ApplyButton, "IDAPPLY");

  // The handlers are attached after the initial ticks above, so building the form does not count
  // as an edit.
  auto change = [this](TObject* s) { AnyChange(s); };
  LMDRadioButton1->OnClick = change;
  LMDRadioButton2->OnClick = change;
  for (TCheckBox* c : {LMDCheckBox1, LMDCheckBox2, LMDCheckBox3, LMDCheckBox4}) c->OnClick = change;
  LMDBrowseEdit1->OnChange = change;
  LMDBrowseEdit2->OnChange = change;
  ApplyButton->OnClick = [this](TObject* s) { ApplyButtonClick(s); };
  ConfirmButton->OnClick = [this](TObject* s) { ConfirmButtonClick(s); };
  CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TSettingForm::SetControls(bool jpeg, bool bmp, bool time, bool speed, bool name, bool info,
                               const std::string& browser1, const std::string& browser2) {
  // AnyChange ignores changes while this is set; otherwise filling the controls could enable Apply
  // without an edit by the operator.
  loading_ = true;
  // The radio buttons are only ever switched on, as checking one clears the other. With both flags
  // false the present choice stays; with both true BMP is set last and wins.
  if (jpeg) LMDRadioButton1->SetChecked(true);
  if (bmp) LMDRadioButton2->SetChecked(true);
  LMDCheckBox1->SetChecked(time);
  LMDCheckBox2->SetChecked(speed);
  LMDCheckBox3->SetChecked(name);
  LMDCheckBox4->SetChecked(info);
  LMDBrowseEdit1->SetText(browser1);
  LMDBrowseEdit2->SetText(browser2);
  loading_ = false;
}

void TSettingForm::FormShow(TObject*) {
  // The texts come before the registry, so the dialog is captioned even when the key cannot be
  // opened.
  Texts.Load();
  try {
    Registry.reset(new TRegistry());
    Registry->SetRootKey(HKEY_LOCAL_MACHINE);
    if (!Registry->OpenKey(brenviker::kSettingsKey, true)) return;
    // The eight values are read before a control is touched. A read that throws therefore leaves
    // the controls unchanged, although some members may already hold new values.
    jpeg1 = Registry->ReadBool("jpeg1");
    bmp1 = Registry->ReadBool("bmp1");
    time1 = Registry->ReadBool("time1");
    speed1 = Registry->ReadBool("speed1");
    name1 = Registry->ReadBool("name1");
    info1 = Registry->ReadBool("info1");
    Browser1 = Registry->ReadString("Browser1");
    Browser2 = Registry->ReadString("Browser2");
    SetControls(jpeg1, bmp1, time1, speed1, name1, info1, Browser1, Browser2);
  } catch (const ERegistryException&) {
    // What could not be read keeps the dialog as it is.
  }
  // Reached after a failed read too, since the handler above swallows the exception.
  ApplyButton->SetEnabled(false);
}

void TSettingForm::AnyChange(TObject*) {
  if (!loading_) ApplyButton->SetEnabled(true);
}

// One bit per box: 1 time, 2 rate, 4 name, 8 channel information. Time and name give 5, all four
// give 15. The bits must agree with brenviker::OsdMask, which builds the same mask from plain
// values.
int TSettingForm::OsdMask() const {
  return (LMDCheckBox1->Checked() ? 1 : 0) | (LMDCheckBox2->Checked() ? 2 : 0) | (LMDCheckBox3->Checked() ? 4 : 0) |
         (LMDCheckBox4->Checked() ? 8 : 0);
}

void TSettingForm::Store() {
  // Confirm and Cancel release the registry object, so a call without a fresh FormShow makes its
  // own.
  if (!Registry) {
    Registry.reset(new TRegistry());
    Registry->SetRootKey(HKEY_LOCAL_MACHINE);
  }
  // An empty current path means that no key is open, as after a failed OpenKey in FormShow; the
  // key is tried once more before giving up.
  if (Registry->CurrentPath().empty() && !Registry->OpenKey(brenviker::kSettingsKey, true))
    throw ERegistryException("Failed to open the settings key");
  // The values are written one by one, so a write that throws leaves the earlier ones stored.
  Registry->WriteBool("jpeg1", LMDRadioButton1->Checked());
  Registry->WriteBool("bmp1", LMDRadioButton2->Checked());
  Registry->WriteBool("time1", LMDCheckBox1->Checked());
  Registry->WriteBool("speed1", LMDCheckBox2->Checked());
  Registry->WriteBool("name1", LMDCheckBox3->Checked());
  Registry->WriteBool("info1", LMDCheckBox4->Checked());
  Registry->WriteString("Browser1", LMDBrowseEdit1->Text());
  Registry->WriteString("Browser2", LMDBrowseEdit2->Text());
  // Comes last, so the picture changes only once the writes have succeeded.
  PlayForm->Quillon1->SetOSD(static_cast<short>(OsdMask()));
}

void TSettingForm::ApplyButtonClick(TObject*) {
  try {
    Store();
  } catch (const std::exception& e) {
    // The message is shown and Apply stays enabled, so the operator can try again.
    Application->ShowException(e);
    return;
  }
  ApplyButton->SetEnabled(false);
}

void TSettingForm::ConfirmButtonClick(TObject*) {
  try {
    Store();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    // Returning before the modal result is set keeps the dialog open with the operator's edits.
    return;
  }
  Registry.reset();
  SetModalResult(mrOk);
}

void TSettingForm::CancelButtonClick(TObject*) {
  // Drops the key without writing. Values stored by an earlier Apply remain.
  Registry.reset();
  SetModalResult(mrCancel);
}
