// Extend and PTZ settings pages of the system configuration dialog: the
// general fields and the per-channel PTZ entries of the record configuration,
// and the PTZ protocol list the protocol choice offers.
#include <cstdio>

#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Sysconfigids.h"
#include "ui/dialogs.h"

namespace {

// Runs the Extend page and the PTZ settings page over g_recconfig. StoreExtend and StorePtzEntry
// check their number box before writing anything; on a bad number they show a message, bring their
// page to the front, focus the box and return false with the record unchanged. The PTZ page shows
// one entry at a time, and ptzChannel_ remembers which one the boxes belong to. LoadPtzProtocols
// has to fill the protocol choice before LoadPtzEntry can select a stored protocol in it.
constexpr int kUserCountMax = 24;
const std::vector<std::string> kYesNo = {"Yes", "No"};
const std::vector<std::string> kPtzYesNoIds = {"ID_PTZSETTINGS_YES", "ID_PTZSETTINGS_NO"};

}  // namespace

void TSystemConfig::BuildExtendPage() {
  TTabSheet* p = TSExtend;
  AddLabel(p, 16, 16, "Video users", "ID_VIDEOUSERCOUNT");  // Label10
  // Two characters fit, so numbers up to 99 can be typed; StoreExtend enforces the limit of 24.
  EdtUserCounts = AddEdit(p, 170, 16, 40, 2, sysconfigids::kUserCount);
  AddLabel(p, 220, 16, "( 0 ~ 24 )");  // Label64
  AddLabel(p, 16, 48, "Alarm output", "ID_ALARMOUTPUT");  // Label24
  CBXAlarmOutput = AddChoice(p, 170, 48, 80, {"0", "1", "2", "3", "4"}, sysconfigids::kAlarmOutput);
  AddLabel(p, 16, 80, "Occlusion detection", "ID_ALLOW_MASK");  // Label77
  CbxMask = AddChoice(p, 170, 80, 100, kYesNo, sysconfigids::kOcclusion);
  Texts.Items(CbxMask, {"ID_ALLOW_MASK_ITEM1", "ID_ALLOW_MASK_ITEM2"});
  AddLabel(p, 16, 112, "Sensitivity", "ID_MASK_SENSIBILITY");  // Label88
  EdtMaskSensibility = AddEdit(p, 170, 112, 40, 2, sysconfigids::kOcclusionSensitivity);
  AddLabel(p, 16, 144, "Disk error report", "ID_SHOW_DISKERROR");  // Label93
  CbxDiskError = AddChoice(p, 170, 144, 100, kYesNo, sysconfigids::kDiskError);
  Texts.Items(CbxDiskError, {"ID_SHOW_DISKERROR_ITEM1", "ID_SHOW_DISKERROR_ITEM2"});

  Bind(EdtUserCounts);
  for (TComboBox* c : {CBXAlarmOutput, CbxMask, CbxDiskError}) Bind(c);
  CbxMask->Tag = kRestartNoticeTag;
  // This box is not bound like the others: its own handler first repairs the text and then passes
  // the change on to OnEditChange.
  EdtMaskSensibility->OnChange = [this](TObject* s) { EdtMaskSensibilityChange(s); };
}

void TSystemConfig::LoadExtend() {
  const korvex::DVRRECCONFIG& r = g_recconfig;
  ShowNumber(EdtUserCounts, r.video_users);
  ShowChoice(CBXAlarmOutput, r.alarm_output);
  ShowChoice(CbxMask, r.occlusion_detection);
  ShowNumber(EdtMaskSensibility, r.occlusion_sensitivity);
  ShowChoice(CbxDiskError, r.disk_error_report);
}

bool TSystemConfig::StoreExtend() {
  korvex::DVRRECCONFIG& r = g_recconfig;
  const int users = korvex::TextToIntDef(EdtUserCounts->Text(), 8);
  // Tested before the first write, so a refusal leaves the whole page unstored: 24 is accepted, 25
  // is refused. Text that is no number counts as 8 and passes.
  if (users < 0 || users > kUserCountMax) {
    ui::ShowBoxById(ui::BoxKind::Information, "IDM_M350");
    PageControl1->SetActivePage(TSExtend);
    EdtUserCounts->SetFocus();
    return false;
  }
  r.video_users = static_cast<uint8_t>(users);
  TakeChoice(CBXAlarmOutput, r.alarm_output);
  TakeChoice(CbxMask, r.occlusion_detection);
  const int sensitivity = korvex::TextToIntDef(EdtMaskSensibility->Text(), 40);
  // Out of range means the default, not the nearest limit: 100 becomes 40, not 99. Unlike the user
  // count, this is settled without a message.
  r.occlusion_sensitivity = static_cast<uint8_t>(sensitivity >= 0 && sensitivity <= 99 ? sensitivity : 40);
  TakeChoice(CbxDiskError, r.disk_error_report);
  return true;
}

void TSystemConfig::EdtMaskSensibilityChange(TObject* Sender) {
  // The default of -1 makes unreadable text look negative, so one test catches both cases.
  if (korvex::TextToIntDef(EdtMaskSensibility->Text(), -1) < 0) {
    // Setting the text fires this handler again, and that inner call reports the change. The
    // return below keeps it from being reported twice.
    EdtMaskSensibility->SetText("01");  // comes back here with a number
    return;
  }
  OnEditChange(Sender);
}

// ---- PTZ settings

void TSystemConfig::BuildPtzSettingsPage() {
  TTabSheet* p = TSPTZSettings;
  struct Row {
    const char* design;
    const char* id;
  };
  // Label25, Label26, Label54, Label59, Label60, Label61, Label62, Label63, Label65, LblContinue
  const Row rows[] = {{"Channel", "ID_PTZSETTINGS_CHANNNO"},    {"PTZ", "ID_PTZSETTINGS_ENABLE"},
                      {"Baud rate", "ID_PTZSETTINGS_BAUDRATE"}, {"Parity", "ID_PTZSETTINGS_PARITYBIT"},
                      {"Protocol", "ID_PTZSETTINGS_PROTOCOL"},  {"Address", "ID_PTZSETTINGS_ADDR"},
                      {"Speed", "ID_PTZSETTINGS_SPEED"},        {"Vertical reverse", "ID_PTZSETTINGS_V"},
                      {"Horizontal reverse", "ID_PTZSETTINGS_H"}, {"Continuous", "ID_PTZSETTINGS_CONTINUE"}};
  // Uses the same formula as the y function below, so label and control of a row line up; row 9
  // sits at 12 + 270 = 282 in both.
  for (int i = 0; i < 10; ++i) AddLabel(p, 16, 12 + 30 * i, rows[i].design, rows[i].id);
  auto y = [](int row) { return 12 + 30 * row; };
  CbxPTZChannel = AddChoice(p, 170, y(0), 80, {}, sysconfigids::kPtzChannel);
  CbxYunEnable = AddChoice(p, 170, y(1), 100, kYesNo, sysconfigids::kPtzEnable);
  // The position of an item decides the value stored in the entry, so new rates must not be put
  // between the present ones.
  CbxPtzBautRate = AddChoice(p, 170, y(2), 100, {"1200  bps", "2400  bps", "4800 bps", "9600 bps", "19200 bps"},
                             sysconfigids::kPtzBaudRate);
  CbxParityBit = AddChoice(p, 170, y(3), 100, {"None", "Odd", "Even"}, sysconfigids::kPtzParity);
  Texts.Items(CbxParityBit, {"ID_PTZSETTINGS_PARITYBIT1", "ID_PTZSETTINGS_PARITYBIT2", "ID_PTZSETTINGS_PARITYBIT3"});
  // Starts empty; LoadPtzProtocols adds the names from the list file.
  CbxPTZProtocol = AddChoice(p, 170, y(4), 160, {}, sysconfigids::kPtzProtocol);
  EdtAddr = AddEdit(p, 170, y(5), 50, 3, sysconfigids::kPtzAddress);
  AddLabel(p, 230, y(5), "( 1 ~ 255 )");  // Label67
  CbxPTZSpeed = AddChoice(p, 170, y(6), 100, {"1", "2", "3"}, sysconfigids::kPtzSpeed);
  CbxVReverse = AddChoice(p, 170, y(7), 100, kYesNo, sysconfigids::kPtzVReverse);
  CbxHReverse = AddChoice(p, 170, y(8), 100, kYesNo, sysconfigids::kPtzHReverse);
  CbxContinue = AddChoice(p, 170, y(9), 100, kYesNo, sysconfigids::kPtzContinue);
  for (TComboBox* c : {CbxYunEnable, CbxVReverse, CbxHReverse, CbxContinue}) Texts.Items(c, kPtzYesNoIds);
  BtnApplyAll2 = AddButton(p, 360, y(9), 160, "Apply to all channels", "ID_PTZSETTINGS_APPLYALL",
                           sysconfigids::kPtzApplyAll);

  // CbxPTZChannel is left out on purpose: it selects the entry on show and holds no setting, so it
  // gets its own handler below.
  for (TComboBox* c : {CbxYunEnable, CbxPtzBautRate, CbxParityBit, CbxPTZProtocol, CbxPTZSpeed, CbxVReverse,
                       CbxHReverse, CbxContinue})
    Bind(c);
  Bind(EdtAddr);
  CbxPTZChannel->OnChange = [this](TObject* s) { CbxPTZChannelChange(s); };
  BtnApplyAll2->OnClick = [this](TObject* s) { BtnApplyAll2Click(s); };
}

void TSystemConfig::LoadPtzEntry(int channel) {
  // Covers -1, the index of a choice with nothing selected. The boxes then keep what they show.
  if (channel < 0 || channel >= static_cast<int>(korvex::kConfigChannels)) return;
  const korvex::PTZENTRY& e = g_recconfig.ptz[channel];
  ShowChoice(CbxYunEnable, e.connected);
  ShowChoice(CbxPtzBautRate, e.baud_rate);
  ShowChoice(CbxParityBit, e.parity);
  ShowChoice(CbxPTZProtocol, e.protocol);
  ShowNumber(EdtAddr, e.address);
  ShowChoice(CbxPTZSpeed, e.speed);
  ShowChoice(CbxVReverse, e.v_reverse);
  ShowChoice(CbxHReverse, e.h_reverse);
  ShowChoice(CbxContinue, e.continuous);
}

bool TSystemConfig::StorePtzEntry(int channel) {
  // No such entry means there is nothing to store, which counts as success so that callers can go
  // on.
  if (channel < 0 || channel >= static_cast<int>(korvex::kConfigChannels)) return true;
  const int address = korvex::TextToIntDef(EdtAddr->Text(), 1);
  // Three digits allow 0 to 999, but the entry holds the address in one byte: 256 would be cut to
  // 0. Text that is no number counts as address 1.
  if (address < 1 || address > 255) {
    ui::ShowBoxById(ui::BoxKind::Information, "IDM_M351");
    PageControl1->SetActivePage(TSPTZSettings);
    EdtAddr->SetFocus();
    return false;
  }
  korvex::PTZENTRY& e = g_recconfig.ptz[channel];
  // A choice with nothing selected leaves its field alone, so a value the page cannot show
  // survives storing, also when BtnApplyAll2Click writes to other entries.
  TakeChoice(CbxYunEnable, e.connected);
  TakeChoice(CbxPtzBautRate, e.baud_rate);
  TakeChoice(CbxParityBit, e.parity);
  TakeChoice(CbxPTZProtocol, e.protocol);
  e.address = static_cast<uint8_t>(address);
  TakeChoice(CbxPTZSpeed, e.speed);
  TakeChoice(CbxVReverse, e.v_reverse);
  TakeChoice(CbxHReverse, e.h_reverse);
  TakeChoice(CbxContinue, e.continuous);
  return true;
}

void TSystemConfig::CbxPTZChannelChange(TObject*) {
  // Stores the entry being left while the boxes still hold it. On a refusal the choice goes back
  // to the old channel, so that it agrees with the boxes and the bad address can be corrected.
  if (!StorePtzEntry(ptzChannel_)) {
    CbxPTZChannel->SetItemIndex(ptzChannel_);
    return;
  }
  ptzChannel_ = CbxPTZChannel->ItemIndex();
  // loading_ covers exactly the refill of the boxes, marking those changes as the program's own
  // and not the user's.
  loading_ = true;
  LoadPtzEntry(ptzChannel_);
  loading_ = false;
}

void TSystemConfig::BtnApplyAll2Click(TObject*) {
  // Every pass stores the same boxes, so a bad address is refused at channel 0, before any entry
  // has changed. Stopping there also keeps the message from appearing once for each channel.
  for (int c = 0; c < Channels(); ++c)
    if (!StorePtzEntry(c)) break;
  OnEditChange(BtnApplyAllChannel);
}

// One protocol name a line, its line number the index an entry stores. A line
// longer than the buffer continues as further names.
void TSystemConfig::LoadPtzProtocols() {
  // No separator is added, so ProgramFolder has to return a path that ends in one.
  const std::string path = ui::ProgramFolder() + "PTZProtocol.lst";
  FILE* f = std::fopen(path.c_str(), "r");
  // Without the file the choice stays empty. ShowChoice then selects nothing, and TakeChoice keeps
  // the protocol number each entry already has.
  if (!f) return;
  char line[64];
  // fgets takes at most 63 characters at a time here. A line of 70 gives two items, and the names
  // after it move down by one index.
  while (std::fgets(line, sizeof line, f)) {
    std::string item(line);
    // fgets keeps the line end, which is cut off here, a carriage return included. An empty line
    // still adds an empty item, so the names below it keep their index.
    const size_t end = item.find_first_of("\r\n");
    if (end != std::string::npos) item.resize(end);
    CbxPTZProtocol->Items->Add(item);
  }
  std::fclose(f);
}
