// The frame of the system configuration dialog: pages, change tracking, the
// page switch that fetches the record configuration, and Apply.
#include "client/F_system_config.h"

#include "recorder/hostbook/locallog.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Tabpage.h"
#include "client/Sysconfigids.h"
#include "ui/dialogs.h"

namespace {

// Size of the page area. The dialog adds 16 to the width and 56 to the height, which leaves the
// button row at y = 420 below the pages.
constexpr int kPageWidth = 700;
constexpr int kPageHeight = 400;

}  // namespace

// The order matters: the tab sheets must exist before the Build methods put controls on them, and
// ApplyChannelCount and FormCreate use those controls, so they come after. The records are not
// read into the pages here but at the first FormActivate.
TSystemConfig::TSystemConfig(TComponent* AOwner) : TForm(AOwner, "TSystemConfig") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("System configuration");
  SetClientSize(kPageWidth + 16, kPageHeight + 56);

  PageControl1 = ui::Make<TPageControl>(this, {this, 8, 8, kPageWidth, kPageHeight});
  PageControl1->SetCtlId(sysconfigids::kPageControl);
  PageControl1->PagesMadeWhenShown = true;
  auto page = [this](const char* design, const char* id) { return AddTabPage(this, PageControl1, design, id); };
  TabSheet1 = page("System", "ID_SYSCONFIG_TC1");
  TabSheet2 = page("Camera", "ID_SYSCONFIG_TC2");
  TabSheet3 = page("Audio", "ID_SYSCONFIG_TC3");
  TabSheet4 = page("Net", "ID_SYSCONFIG_TC4");
  TabSheet6 = page("Password", "ID_SYSCONFIG_TC6");
  TabSheet7 = page("Adjust", "ID_SYSCONFIG_TC7");
  TabSheet8 = page("User Right", "ID_SYSCONFIG_TC8");
  TabSheet9 = page("Serial port", "ID_SYSCONFIG_TC9");
  TSExtend = page("Extend", "ID_TSEXTENDSETTINGS_CAPTION");
  TSPTZSettings = page("PTZ settings", "ID_PTZSETTINGS");
  TabSheet5 = new TPanel(this);
  TabSheet5->SetParent(this);
  TabSheet5->SetVisible(false);
  TabSheet5->SetBounds(8, 8, kPageWidth, kPageHeight);
  Texts.Caption(TabSheet5, "ID_SYSCONFIG_TC5");
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };

  Apply = AddButton(this, kPageWidth - 160, kPageHeight + 20, 80, "Apply", "IDOK3", sysconfigids::kApply);
  Apply->SetEnabled(false);
  Apply->OnClick = [this](TObject* s) { ApplyClick(s); };
  Return = AddButton(this, kPageWidth - 72, kPageHeight + 20, 80, "Return", "IDCANCEL2", sysconfigids::kReturn);
  Return->ModalResult = mrCancel;
  CancelButton = Return;
  Texts.Caption(this, "ID_SYSCONFIG_C");

  BuildSystemPage();
  BuildCameraPage();
  BuildAudioPages();
  BuildNetPage();
  BuildPasswordPage();
  BuildAdjustPage();
  BuildRightsPage();
  BuildSerialPage();
  BuildExtendPage();
  BuildPtzSettingsPage();
  ApplyChannelCount();

  // Showing and activating both lead to FormActivate; its loaded_ and loading_ guards let only the
  // first of them fill the pages.
  OnShow = [this](TObject* s) { FormActivate(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  FormCreate();
}

// ---- building

// The pages' rows: a label beside its field, fields one line high.
TLabel* TSystemConfig::AddLabel(TControl* page, int x, int y, const std::string& design, const char* id) {
  // The offset of 3 centres the 16 high label roughly on the 21 high field beside it: a row at y =
  // 16 puts the label at 19.
  return ui::Make<TLabel>(this, {page, x, y + 3, 130, 16, design, id});
}

TEdit* TSystemConfig::AddEdit(TControl* page, int x, int y, int w, int maxLength, int ctlId) {
  TEdit* edit = ui::Make<TEdit>(this, {page, x, y, w, 21, "", nullptr, ctlId});
  edit->SetMaxLength(maxLength);
  return edit;
}

TComboBox* TSystemConfig::AddChoice(TControl* page, int x, int y, int w, const std::vector<std::string>& items,
                                    int ctlId) {
  // A drop-down list lets the operator pick but not type, so code reading the choice can work with
  // the item index. The items may be empty here and be filled later, as for the channel lists.
  TComboBox* choice = ui::Make<TComboBox>(this, {page, x, y, w, 21, "", nullptr, ctlId},
                                          [](TComboBox* c) { c->SetStyle(csDropDownList); });
  for (const std::string& item : items) choice->Items->Add(item);
  return choice;
}

TButton* TSystemConfig::AddButton(TControl* page, int x, int y, int w, const std::string& design, const char* id,
                                  int ctlId) {
  return ui::Make<TButton>(this, {page, x, y, w, 25, design, id, ctlId});
}

// Bind sends a control's change to OnEditChange. It takes the control's handler slot, so a control
// with a handler of its own must call OnEditChange from there, as AdjustEditChange does.
void TSystemConfig::Bind(TEdit* edit) {
  edit->OnChange = [this](TObject* s) { OnEditChange(s); };
}
void TSystemConfig::Bind(TComboBox* choice) {
  choice->OnChange = [this](TObject* s) { OnEditChange(s); };
}
void TSystemConfig::Bind(TCheckBox* box) {
  box->OnClick = [this](TObject* s) { OnEditChange(s); };
}

// The recorder's channel count limited to 1..kConfigChannels, so that it can bound loops over the
// per-channel arrays. Without a main window it is 1.
int TSystemConfig::Channels() const {
  int n = MainWindowForm() ? RecorderChannels : 1;
  if (n < 1) n = 1;
  if (n > static_cast<int>(korvex::kConfigChannels)) n = static_cast<int>(korvex::kConfigChannels);
  return n;
}

void TSystemConfig::ApplyChannelCount() {
  const int n = Channels();
  for (TComboBox* choice : {CbxVideoChannel, CbxRightChannel}) {
    choice->Items->Clear();
    for (int c = 1; c <= n; ++c) choice->Items->Add(std::to_string(c));
    choice->SetItemIndex(0);
  }
  // Boxes past the recorder's count are switched off: with n = 4, index 4 is channel 5, the first
  // one disabled.
  for (int c = n; c < static_cast<int>(korvex::kConfigChannels); ++c) PtzBoxes[c]->SetEnabled(false);
  CbxVideoConnectOrnot->SetItemIndex(0);
  CbxVideoConnectOrnot->SetEnabled(false);
  cameraChannel_ = 0;
  rightsChannel_ = 0;
}

void TSystemConfig::FormCreate() {
  // Installed before the Load below, so that the first load already finds it. The captions are put
  // together from a text and a number, which a plain text lookup per control would not give.
  Texts.AfterLoad = [this] {
    const std::string channel = ui::LoadText("ID_SCT3_LC1");
    for (size_t c = 0; c < korvex::kConfigChannels; ++c) {
      AudioTable[c].label->SetCaption(channel + std::to_string(c + 1));
      PtzBoxes[c]->SetCaption(channel + std::to_string(c + 1));
    }
  };
  // When the texts fail to load, Edit3 and the PTZ protocol list are left unfilled.
  if (!Texts.Load()) return;
  Edit3->SetText(ui::LoadText("IDS_UDP_S17"));
  LoadPtzProtocols();
}

// ---- life cycle

void TSystemConfig::FormActivate(TObject*) {
  // Activation comes again after the mask dialog; the pages are filled from
  // the records only the first time.
  if (loaded_ || loading_) return;
  loading_ = true;
  // Both flags are raised for the time of the fill because MarkChanged and SystemDateChange return
  // early when theirs is set. SystemDateChange does not look at loading_, so without timeChanged_
  // setting the pickers could enable Apply.
  configChanged_ = true;
  timeChanged_ = true;
  LoadAll();
  loading_ = false;
  configChanged_ = false;
  timeChanged_ = false;
  PageControl1->SetActivePage(TabSheet1);
  loaded_ = true;
}

// The Extend and PTZ settings pages are absent here: they need the record configuration, which
// PageControl1Change fetches on the first visit.
void TSystemConfig::LoadAll() {
  LoadSystem();
  LoadClock();
  ApplyVideoSwitchRule();
  LoadCamera();
  LoadAudio();
  LoadNet();
  LoadPtzBoxes();
  LoadPasswords();
  LoadAdjust();
  LoadRights();
  LoadSerial();
}

// Stops at the first page that refuses its input. Stores that ran before it are not undone:
// StoreAdjust, for one, has by then already written to g_sysconfig.
bool TSystemConfig::StoreAll() {
  if (!StoreSystem() || !StoreCamera(false) || !StoreAudio() || !StoreNet() || !StorePtzBoxes() ||
      !StorePasswords() || !StoreAdjust() || !StoreRights() || !StoreSerial())
    return false;
  // Before the fetch these two pages hold no values of the recorder, so storing them would
  // overwrite the record with unfilled controls. Of the PTZ entries only the one of ptzChannel_ is
  // stored here.
  if (recConfigLoaded_ && (!StoreExtend() || !StorePtzEntry(ptzChannel_))) return false;
  return true;
}

void TSystemConfig::MarkChanged() {
  if (loading_ || configChanged_) return;
  configChanged_ = true;
  Apply->SetEnabled(true);
}

void TSystemConfig::OnEditChange(TObject* Sender) {
  // Filling a page's controls notifies as an edit would, where their windows exist.
  if (loading_) return;
  MarkChanged();
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (!component || !loaded_) return;
  // The notices add up over several edits and are cleared only after a successful Apply.
  if (component->Tag == kRestartNoticeTag) restartNotice_ = true;
  if (component->Tag == kAddressNoticeTag) addressNotice_ = true;
}

// The clock has its own flag, so that changing only the time makes Apply send the clock without
// rewriting the configuration.
void TSystemConfig::SystemDateChange(TObject*) {
  if (timeChanged_) return;
  timeChanged_ = true;
  Apply->SetEnabled(true);
}

void TSystemConfig::PageControl1Change(TObject*) {
  TTabSheet* page = PageControl1->ActivePage();
  // Only the first visit to either page fetches; a later fetch would replace edits not yet
  // applied.
  if ((page != TSExtend && page != TSPTZSettings) || recConfigLoaded_) return;
  if (!FetchRecordConfig()) return;
  const int n = Channels();
  CbxPTZChannel->Items->Clear();
  for (int c = 1; c <= n; ++c) CbxPTZChannel->Items->Add(std::to_string(c));
  CbxPTZChannel->SetItemIndex(0);
  ptzChannel_ = 0;
  // Keeps the filling of the two pages from counting as an edit and enabling Apply.
  loading_ = true;
  LoadExtend();
  LoadPtzEntry(0);
  loading_ = false;
  // Set last, since from here on StoreAll and ApplyClick write the record configuration back.
  recConfigLoaded_ = true;
}

// The record configuration is written back on every later Apply, so it must
// have been read whole first. A failed fetch leaves the session out of step:
// it ends the session and the dialog, as a failed fetch before opening would.
bool TSystemConfig::FetchRecordConfig() {
  if (MainWindowForm() && GetRecordConfig()) return true;
  ShowAdminFailure("IDM_M10");
  if (MainWindowForm() && AdminConnected) AdminLogout();
  SetModalResult(mrCancel);
  return false;
}

// ---- Apply

void TSystemConfig::ApplyClick(TObject*) {
  bool ok = true;
  if (configChanged_) {
    // Nothing has been sent yet at this point. Apply stays enabled and the flags stay set, so the
    // operator can correct the input and try again.
    if (!StoreAll()) return;
    ok = MainWindowForm() && SetSysConfig();
    // A failed write of the second record is a failed Apply too: the
    // operator must not be told that it was written.
    if (ok && recConfigLoaded_) ok = SetRecordConfig();
    // Cleared only when both records went through. If the second write fails, the next Apply sends
    // the first one again too.
    if (ok) configChanged_ = false;
  }
  // The clock goes last and only after the configuration succeeded. If it fails alone,
  // configChanged_ is already false and the next Apply sends just the clock.
  if (ok && timeChanged_) {
    ok = SetClock();
    if (ok) timeChanged_ = false;
  }
  if (!ok) {
    ShowAdminFailure("IDM_M36", kSessionLostTextId);
    // Nothing more can be written once the session is gone.
    if (MainWindowForm() && !AdminConnected) SetModalResult(mrCancel);
    return;
  }
  // One message is shown even when both notices are set; the address notice wins.
  const char* saved = addressNotice_ ? "IDM_M380" : restartNotice_ ? "IDM_M381" : "IDM_M37";
  ui::ShowBoxById(ui::BoxKind::Information, saved);
  restartNotice_ = addressNotice_ = false;
  AppendLocalLog((MainWindowForm() ? AdminHostName : std::string()) + "  " + ui::LoadText("IDS_WRITELOG"),
                 llRuntime);
  Apply->SetEnabled(false);
}
