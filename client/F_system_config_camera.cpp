// Camera, Audio and the hidden PTZ page of the system configuration dialog:
// the per-channel blocks of the system record and the privacy mask entry.
#include <algorithm>

#include "client/F_area_mask.h"
#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Sysconfigids.h"

namespace {

// Builds the Camera, Audio and hidden PTZ pages and moves their values between the controls and
// g_sysconfig. The camera page shows one channel at a time: LoadCamera fills the boxes from the
// selected channel, and StoreCamera writes them back to the channel held in cameraChannel_. A mask
// rectangle being edited waits in maskCopy_ until StoreCamera puts it into the record. The audio
// and PTZ pages instead have one control for each channel and load or store the first Channels()
// of them in one pass.
constexpr int kDaysKeptMax = 200;
constexpr int kDaysKeptDefault = 30;

}  // namespace

void TSystemConfig::BuildCameraPage() {
  TTabSheet* p = TabSheet2;
  const char* design[] = {"Channel", "Camera", "Privacy mask", "Name", "Noise reduction", "Protocol"};
  const char* ids[] = {"ID_SCT2_LC1", "ID_SCT2_LC2", "ID_SCT2_LC3", "ID_SCT2_LC4", "ID_SCT2_LC5", "ID_SCT2_LC6"};
  TLabel* labels[6];  // Label68 .. Label73
  for (int i = 0; i < 6; ++i) labels[i] = AddLabel(p, 16, 16 + 32 * i, design[i], ids[i]);
  // Hidden together with the protocol choice it belongs to, further down.
  labels[5]->SetVisible(false);
  // Gets no items here. Button1Click loops over the items, so their count decides how many
  // channels an apply reaches.
  CbxVideoChannel = AddChoice(p, 150, 16, 80, {}, sysconfigids::kVideoChannel);
  CbxVideoConnectOrnot = AddChoice(p, 150, 48, 120, {"Yes", "No"}, sysconfigids::kVideoEnabled);
  Texts.Items(CbxVideoConnectOrnot, {"ID_SCT2_LI1", "ID_SCT2_LI2"});
  CbxVideoCoveringActive = AddChoice(p, 150, 80, 120, {"Yes", "No"}, sysconfigids::kMaskActive);
  Texts.Items(CbxVideoCoveringActive, {"ID_SCT2_LI1", "ID_SCT2_LI2"});
  BtnVideoCoveringSettings = AddButton(p, 290, 78, 120, "Mask area", "ID_SCT2_BC1", sysconfigids::kMaskButton);
  EdtVideoChannelName = AddEdit(p, 150, 112, 120, 10, sysconfigids::kChannelName);
  CbxVideoReduceNoise = AddChoice(p, 150, 144, 120, {"Least", "Normal", "Most"}, sysconfigids::kNoise);
  Texts.Items(CbxVideoReduceNoise, {"ID_SCT2_LI4", "ID_SCT2_LI5", "ID_SCT2_LI6"});
  std::vector<std::string> protocols;
  // The items are plain numbers from 0. Although the choice is hidden it is loaded and stored like
  // the others, and ShowChoice needs the items to select the stored protocol. A value past them
  // selects nothing, and TakeChoice then leaves the field alone.
  for (int i = 0; i < korvex::kCameraProtocolItems; ++i) protocols.push_back(std::to_string(i));
  CbxYunProtocol = AddChoice(p, 150, 176, 120, protocols);
  CbxYunProtocol->SetVisible(false);
  AddLabel(p, 16, 208, "Days kept", "ID_SCT2_BC2");  // Label74
  MskVideoDaysOFReserveRecord = AddEdit(p, 150, 208, 60, 3, sysconfigids::kDaysKept);
  AddLabel(p, 216, 208, "days", "ID_SCT2_BC3");     // Label75
  AddLabel(p, 16, 240, "(0 ~ 200)", "ID_SCT2_BC4");  // Label76
  Button1 = AddButton(p, 150, 280, 160, "Apply to all channels", "ID_SCT2_LI7", sysconfigids::kCameraApplyAll);

  for (TComboBox* c : {CbxVideoConnectOrnot, CbxVideoCoveringActive, CbxVideoReduceNoise, CbxYunProtocol}) Bind(c);
  Bind(EdtVideoChannelName);
  Bind(MskVideoDaysOFReserveRecord);
  CbxVideoChannel->OnChange = [this](TObject* s) { CbxVideoChannelChange(s); };
  BtnVideoCoveringSettings->OnClick = [this](TObject* s) { SetButtonClick(s); };
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  MskVideoDaysOFReserveRecord->OnKeyUp = [this](TObject* s, WORD&, TShiftState) {
    MskVideoDaysOFReserveRecordKeyUp(s);
  };
}

void TSystemConfig::LoadCamera() {
  const int c = CbxVideoChannel->ItemIndex();
  // With nothing selected the index is -1, which must not reach the channel arrays.
  if (c < 0 || c >= static_cast<int>(korvex::kConfigChannels)) return;
  const korvex::CHANNELCONFIG& ch = g_sysconfig.channels[c];
  ShowChoice(CbxVideoConnectOrnot, ch.enabled);
  ShowChoice(CbxVideoCoveringActive, g_sysconfig.cover[c].active);
  EdtVideoChannelName->SetText(korvex::FieldText(ch.name));
  ShowChoice(CbxVideoReduceNoise, ch.noise_reduction);
  ShowChoice(CbxYunProtocol, ch.ptz_protocol);
  ShowNumber(MskVideoDaysOFReserveRecord, ch.days_kept);
  // The mask dialog edits this copy, so a new rectangle reaches the record only through
  // StoreCamera, and loading a channel replaces whatever the copy held.
  maskCopy_ = g_sysconfig.cover[c];
}

bool TSystemConfig::StoreCamera(bool applyAll) {
  // Uses the remembered channel, not the choice: once the user picks another channel the choice
  // has moved on, while the boxes still show the old channel's values.
  const int c = cameraChannel_;
  if (c < 0 || c >= static_cast<int>(korvex::kConfigChannels)) return true;
  korvex::CHANNELCONFIG& ch = g_sysconfig.channels[c];
  korvex::COVERAREA& cover = g_sysconfig.cover[c];
  TakeChoice(CbxVideoConnectOrnot, ch.enabled);
  TakeChoice(CbxVideoCoveringActive, cover.active);
  // A name belongs to one channel, so applying to all leaves the names as they are.
  if (!applyAll) korvex::SetFieldText(ch.name, EdtVideoChannelName->Text());
  TakeChoice(CbxVideoReduceNoise, ch.noise_reduction);
  TakeChoice(CbxYunProtocol, ch.ptz_protocol);
  // The box takes three digits; the field holds at most 200 days.
  const int days = korvex::TextToIntDef(MskVideoDaysOFReserveRecord->Text(), kDaysKeptDefault);
  // Clamped before the cast to one byte: 300 is stored as 200, where a bare cast would give 44.
  // Text that is no number counts as 30 days.
  ch.days_kept = static_cast<uint8_t>(std::clamp(days, 0, kDaysKeptMax));
  if (!applyAll) {
    // The copy supplies the rectangle alone; cover.active has already been taken from its choice
    // above. When applying to all, each channel keeps its own rectangle.
    cover.x = maskCopy_.x;
    cover.y = maskCopy_.y;
    cover.width = maskCopy_.width;
    cover.height = maskCopy_.height;
  }
  return true;
}

void TSystemConfig::CbxVideoChannelChange(TObject*) {
  // The order matters: the boxes are stored under the old cameraChannel_ before LoadCamera
  // overwrites them, and cameraChannel_ moves to the new channel last.
  StoreCamera(false);
  LoadCamera();
  cameraChannel_ = CbxVideoChannel->ItemIndex();
  if (cameraChannel_ == 0) {
    // Item 0 is "Yes". The first channel is shown as enabled and its choice is locked;
    // Button1Click keeps the same rule in the record.
    CbxVideoConnectOrnot->SetItemIndex(0);
    CbxVideoConnectOrnot->SetEnabled(false);
  } else {
    CbxVideoConnectOrnot->SetEnabled(true);
  }
}

void TSystemConfig::Button1Click(TObject*) {
  // StoreCamera takes its target from cameraChannel_, so the loop borrows that field and must put
  // it back for the next channel change.
  const int current = cameraChannel_;
  for (int i = 0; i < CbxVideoChannel->Items->Count(); ++i) {
    cameraChannel_ = i;
    StoreCamera(true);
  }
  cameraChannel_ = current;
  // The loop may have copied "No" from the channel on show into the first channel, which has to
  // stay enabled.
  g_sysconfig.channels[0].enabled = korvex::kYes;
  OnEditChange(BtnApplyAllChannel);
}

void TSystemConfig::MskVideoDaysOFReserveRecordKeyUp(TObject*) {
  // Corrects the box while the user types: 201 to 999 turn into 200 at once.
  if (korvex::TextToIntDef(MskVideoDaysOFReserveRecord->Text(), kDaysKeptDefault) > kDaysKeptMax)
    MskVideoDaysOFReserveRecord->SetText(std::to_string(kDaysKeptMax));
}

void TSystemConfig::SetButtonClick(TObject*) {
  if (EditAreaMask(CbxVideoChannel->ItemIndex(), &maskCopy_)) MarkChanged();
}

// ---- Audio and the hidden PTZ page

void TSystemConfig::BuildAudioPages() {
  // (label, choice) pairs in channel order, as the page shows them.
  const char* labelNames[] = {"Label15", "Label18", "Label19", "Label16", "Label20", "Label21",
                              "Label17", "Label22", "Label44", "Label45", "Label46", "Label47",
                              "Label48", "Label49", "Label56", "Label57"};
  for (int c = 0; c < static_cast<int>(korvex::kConfigChannels); ++c) {
    // Two columns of eight rows. Index 10, for example, lands at x 290 and y 16 + 2 * 32 = 80, and
    // its PTZ box takes the same place on the other sheet.
    const int x = c < 8 ? 16 : 290;
    const int y = 16 + (c % 8) * 32;
    AudioRow& row = AudioTable[c];
    row.label = AddLabel(TabSheet3, x, y, "Channel " + std::to_string(c + 1));
    row.label->Name = labelNames[c];
    row.choice = AddChoice(TabSheet3, x + 110, y, 120, {"Included", "None"}, sysconfigids::kAudio1 + c);
    row.choice->Name = "audioChannelConnect" + std::to_string(c + 1);
    Texts.Items(row.choice, {"ID_SCT3_LI1", "ID_SCT3_LI2"});
    Bind(row.choice);

    TCheckBox* box = new TCheckBox(this);
    box->SetParent(TabSheet5);
    box->SetBounds(x, y, 120, 21);
    box->SetCaption(ui::LoadTextOr("IDS_HOSTSET_CHANNEL", "Channel ") + std::to_string(c + 1));
    box->Name = "CbxYunChannel" + std::to_string(c + 1);
    Bind(box);
    PtzBoxes[c] = box;
  }
}

void TSystemConfig::LoadAudio() {
  const int n = Channels();
  for (int c = 0; c < static_cast<int>(korvex::kConfigChannels); ++c) {
    if (c < n) {
      ShowChoice(AudioTable[c].choice, g_sysconfig.channels[c].audio);
    } else {
      // Rows beyond the channels in use are greyed and get no value. StoreAudio stops at the same
      // limit, so their record bytes stay untouched.
      AudioTable[c].label->SetEnabled(false);
      AudioTable[c].choice->SetEnabled(false);
    }
  }
}

bool TSystemConfig::StoreAudio() {
  for (int c = 0; c < Channels(); ++c) TakeChoice(AudioTable[c].choice, g_sysconfig.channels[c].audio);
  return true;
}

void TSystemConfig::LoadPtzBoxes() {
  // Anything other than kYes shows as unchecked, including values that are neither yes nor no;
  // StorePtzBoxes relies on this comparison.
  for (int c = 0; c < Channels(); ++c) PtzBoxes[c]->SetChecked(g_sysconfig.channels[c].ptz_connected == korvex::kYes);
}

bool TSystemConfig::StorePtzBoxes() {
  // The page cannot be reached: a byte is rewritten only when its box says
  // otherwise, so a value outside yes/no goes back as it came.
  for (int c = 0; c < Channels(); ++c) {
    uint8_t& field = g_sysconfig.channels[c].ptz_connected;
    // A field that is neither yes nor no loads as unchecked, so both sides are false while the box
    // is left alone, and the byte is kept.
    if (PtzBoxes[c]->Checked() != (field == korvex::kYes)) field = PtzBoxes[c]->Checked() ? korvex::kYes : korvex::kNo;
  }
  return true;
}
