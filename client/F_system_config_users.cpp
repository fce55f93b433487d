// Password and User Right pages of the system configuration dialog: the three
// passwords and what operators and viewers may do with each channel.
#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Sysconfigids.h"
#include "ui/dialogs.h"

void TSystemConfig::BuildPasswordPage() {
  TTabSheet* p = TabSheet6;
  const char* design[] = {"Viewer", "Operator", "Administrator"};
  const char* ids[] = {"ID_SCT6_LC1", "ID_SCT6_LC2", "ID_SCT6_LC3"};  // Label23, Label34, Label40
  TEdit** boxes[] = {&Viewer, &Operator, &Administrator};
  TEdit** confirms[] = {&ViewerConfirm, &OperatorConfirm, &AdministratorConfirm};
  const int boxIds[] = {sysconfigids::kViewer, sysconfigids::kOperator, sysconfigids::kAdministrator};
  const int confirmIds[] = {sysconfigids::kViewerConfirm, sysconfigids::kOperatorConfirm,
                            sysconfigids::kAdministratorConfirm};
  for (int i = 0; i < 3; ++i) {
    // The pairs stand 80 pixels apart: y is 16, 96 and 176, and each confirm box is 30 below its
    // password. The arrays above run in parallel, so index i must mean the same role in every one
    // of them, and a fourth role would also need the loop bound raised.
    const int y = 16 + 80 * i;
    AddLabel(p, 16, y, design[i], ids[i]);
    AddLabel(p, 16, y + 30, "Confirm", "ID_SCT6_LC4");  // Label27, Label28, Label29
    *boxes[i] = AddEdit(p, 150, y, 100, 6, boxIds[i]);
    *confirms[i] = AddEdit(p, 150, y + 30, 100, 6, confirmIds[i]);
    for (TEdit* e : {*boxes[i], *confirms[i]}) {
      e->SetPasswordChar('*');
      Bind(e);
    }
  }
  for (TEdit* e : {Viewer, ViewerConfirm, OperatorConfirm, AdministratorConfirm})
    e->OnExit = [this](TObject* s) { ViewerExit(s); };
  Operator->OnExit = [this](TObject* s) { OperatorExit(s); };
  Administrator->OnExit = [this](TObject* s) { AdministratorExit(s); };
}

// Both boxes of a pair get the same stored password. A page that nobody edits therefore passes the
// comparison in StorePasswords.
void TSystemConfig::LoadPasswords() {
  const korvex::DVRSYSCONFIG& r = g_sysconfig;
  Viewer->SetText(korvex::FieldText(r.viewer_password));
  ViewerConfirm->SetText(korvex::FieldText(r.viewer_password));
  Operator->SetText(korvex::FieldText(r.operator_password));
  OperatorConfirm->SetText(korvex::FieldText(r.operator_password));
  Administrator->SetText(korvex::FieldText(r.admin_password));
  AdministratorConfirm->SetText(korvex::FieldText(r.admin_password));
}

// Takes the pairs in the order viewer, operator, administrator and stops at the first one whose
// two texts differ, with the message of that pair. Pairs before it are already in g_sysconfig by
// then: when the operator pair differs, the viewer password has been copied and the other two
// fields still hold their old values.
bool TSystemConfig::StorePasswords() {
  korvex::DVRSYSCONFIG& r = g_sysconfig;
  struct {
    TEdit* box;
    TEdit* confirm;
    // A pointer to the whole array rather than to its first character, so that *row.field still
    // has the type char[7] when it goes to SetFieldText.
    char (*field)[7];
    const char* message;
  } const rows[] = {
      {Viewer, ViewerConfirm, &r.viewer_password, "IDM_M300"},
      {Operator, OperatorConfirm, &r.operator_password, "IDM_M301"},
      {Administrator, AdministratorConfirm, &r.admin_password, "IDM_M302"},
  };
  for (const auto& row : rows) {
    if (row.box->Text() != row.confirm->Text()) {
      ui::ShowBoxById(ui::BoxKind::Information, row.message);
      return false;
    }
    korvex::SetFieldText(*row.field, row.box->Text());
  }
  return true;
}

// The exit handlers below ignore the result; they call this for the message and for the focus,
// which goes back to the box that holds something other than digits.
bool TSystemConfig::CheckPassword(TEdit* box) {
  if (korvex::AllDigits(box->Text())) return true;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M44");
  box->SetFocus();
  return false;
}

void TSystemConfig::ViewerExit(TObject*) { CheckPassword(Viewer); }
void TSystemConfig::OperatorExit(TObject*) { CheckPassword(Operator); }
void TSystemConfig::AdministratorExit(TObject*) { CheckPassword(Administrator); }

// ---- User Right

void TSystemConfig::BuildRightsPage() {
  TTabSheet* p = TabSheet8;
  const char* design[] = {"Channel", "Operator", "Viewer", "Live", "Playback", "Live", "Playback"};
  // Label78, Label79 .. Label83
  const char* ids[] = {"ID_SCT8_LC1", "ID_SCT8_LC3", "ID_SCT8_LC4", "ID_SCT8_LC5", "ID_SCT8_LC6",
                       "ID_SCT8_LC7"};
  AddLabel(p, 16, 16, design[0], ids[0]);
  CbxRightChannel = AddChoice(p, 150, 16, 80, {}, sysconfigids::kRightChannel);
  AddLabel(p, 16, 56, design[1], ids[1]);
  AddLabel(p, 280, 56, design[2], ids[2]);
  AddLabel(p, 16, 88, design[3], ids[3]);
  AddLabel(p, 16, 120, design[4], ids[4]);
  AddLabel(p, 280, 88, design[5], ids[5]);
  // The viewer's playback row reads as the operator's: the same text.
  AddLabel(p, 280, 120, design[4], ids[4]);
  const std::vector<std::string> items = {"Allowed", "Refused"};
  // The operator's boxes stand at x 150 and the viewer's at x 400, with live in the row at y 88
  // and playback in the row at y 120.
  CbxRightMonitorOperator = AddChoice(p, 150, 88, 110, items, sysconfigids::kRightLiveOperator);
  CbxRightPlayBackOperator = AddChoice(p, 150, 120, 110, items, sysconfigids::kRightPlaybackOperator);
  CbxRightMonitorBrowser = AddChoice(p, 400, 88, 110, items, sysconfigids::kRightLiveViewer);
  CbxRightPlayBackBrowser = AddChoice(p, 400, 120, 110, items, sysconfigids::kRightPlaybackViewer);
  for (TComboBox* c : {CbxRightMonitorOperator, CbxRightPlayBackOperator, CbxRightMonitorBrowser,
                       CbxRightPlayBackBrowser}) {
    Texts.Items(c, {"ID_SCT1_LI20", "ID_SCT1_LI21"});
    Bind(c);
  }
  BtnApplyAllChannel =
      AddButton(p, 150, 170, 160, "Apply to all channels", "ID_SCT8_LC8", sysconfigids::kRightApplyAll);
  // The channel box is not among those given to Bind. Picking a channel edits no right; it moves
  // rights out of and into the four other boxes.
  CbxRightChannel->OnChange = [this](TObject* s) { CbxRightChannelChange(s); };
  BtnApplyAllChannel->OnClick = [this](TObject* s) { BtnApplyAllChannelClick(s); };
}

// Shows the channel selected in the box, unlike StoreRights, which goes by rightsChannel_. Without
// a selection, or with an index past the configured channels, the four boxes keep what they show
// and the arrays are not touched.
void TSystemConfig::LoadRights() {
  const int c = CbxRightChannel->ItemIndex();
  if (c < 0 || c >= static_cast<int>(korvex::kConfigChannels)) return;
  ShowChoice(CbxRightMonitorOperator, g_sysconfig.operator_rights[c].live);
  ShowChoice(CbxRightPlayBackOperator, g_sysconfig.operator_rights[c].playback);
  ShowChoice(CbxRightMonitorBrowser, g_sysconfig.viewer_rights[c].live);
  ShowChoice(CbxRightPlayBackBrowser, g_sysconfig.viewer_rights[c].playback);
}

// Writes to the channel in rightsChannel_, not to the selected one: when the selection changes,
// the channel box already names the new channel while the four boxes still hold the rights of the
// old one. Without a valid channel nothing is written, and the result is still true.
bool TSystemConfig::StoreRights() {
  const int c = rightsChannel_;
  if (c < 0 || c >= static_cast<int>(korvex::kConfigChannels)) return true;
  TakeChoice(CbxRightMonitorOperator, g_sysconfig.operator_rights[c].live);
  TakeChoice(CbxRightPlayBackOperator, g_sysconfig.operator_rights[c].playback);
  TakeChoice(CbxRightMonitorBrowser, g_sysconfig.viewer_rights[c].live);
  TakeChoice(CbxRightPlayBackBrowser, g_sysconfig.viewer_rights[c].playback);
  return true;
}

// The order matters. On a change from index 0 to index 2, StoreRights saves the boxes to entry 0,
// LoadRights shows entry 2, and only then does rightsChannel_ become 2. Setting it first would
// write the rights of channel 0 over those of channel 2.
void TSystemConfig::CbxRightChannelChange(TObject*) {
  StoreRights();
  LoadRights();
  rightsChannel_ = CbxRightChannel->ItemIndex();
}

// Uses StoreRights for the copying by pointing rightsChannel_ at each channel in turn, while the
// four boxes stay as they are. The old value is put back afterwards, so that the next store goes
// to the channel on the screen again.
void TSystemConfig::BtnApplyAllChannelClick(TObject* Sender) {
  const int current = rightsChannel_;
  for (int c = 0; c < Channels(); ++c) {
    rightsChannel_ = c;
    StoreRights();
  }
  rightsChannel_ = current;
  // Called by hand, because only the records behind the boxes have changed and not the boxes
  // themselves.
  OnEditChange(Sender);
}
