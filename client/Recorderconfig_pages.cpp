// The pages of the recording configuration dialog: their controls, and how
// each page is loaded from its block and stored back.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "client/Adminsession.h"
#include "client/F_system_config_fields.h"
#include "client/Shell.h"
#include "client/Recconfigids.h"
#include "client/Recorderconfig.h"
#include "recorder/config/config_text.h"
#include "ui/dialogs.h"

namespace ids = recconfigids;
using korvex::PeriodPage;

namespace {

// This table and kDayDesign share one index, the day row of the timer page: 0 to 6 are Sunday to
// Saturday and 7 is the row for every day. FillChoices uses the same order for dayNames_.
const char* const kDayIds[8] = {"IDS_SUNDAY",   "IDS_MONDAY", "IDS_TUESDAY",  "IDS_WEDNESDAY",
                                "IDS_THURSDAY", "IDS_FRIDAY", "IDS_SATURDAY", "ID_RC_TS1_EVERYDAY"};
const char* const kDayDesign[8] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                   "Every day"};
const char* const kQualityIds[5] = {"ID_RC_TS1_RECORDQUALITY_ITEM1", "ID_RC_TS1_RECORDQUALITY_ITEM2",
                                    "ID_RC_TS1_RECORDQUALITY_ITEM3", "ID_RC_TS1_RECORDQUALITY_ITEM4",
                                    "ID_RC_TS1_RECORDQUALITY_ITEM5"};
const char* const kQualityDesign[5] = {"Lowest", "Low", "Normal", "High", "Best"};
// These have no text ids, so they read the same in each language, unlike the quality names.
const char* const kFrameRates[5] = {"FULL", "1/2 F", "1/4 F", "1/8 F", "1/16 F"};
// Wide enough for the longest quality ("Am niedrigsten") and output ("Kein
// Ausgang") item of the shipped languages beside the list's button.
constexpr int kQualityWidth = 114;
constexpr int kOutputWidth = 110;

// ItemIndex is -1 while nothing is chosen. That becomes 0 here, so the result can be used as an
// index into the record arrays.
int Index(TComboBox* c) { return std::max(0, c->ItemIndex()); }
std::string Number(int v) { return std::to_string(v); }
std::string TwoDigits(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

}  // namespace

// ---- building

TLabel* TRecorderConfig::AddLabel(TControl* page, int x, int y, int w, const std::string& design, const char* id) {
  // Labels sit 3 pixels lower than the control beside them: 16 high, they then fall about the
  // middle of a 21 pixel edit.
  return ui::Make<TLabel>(this, {page, x, y + 3, w, 16, design, id});
}

TEdit* TRecorderConfig::AddEdit(TControl* page, int x, int y, int w, int maxLength, int ctlId) {
  TEdit* edit = ui::Make<TEdit>(this, {page, x, y, w, 21, "", nullptr, ctlId});
  edit->SetMaxLength(maxLength);
  // Edits made here report to OnEditChange, which enables Apply. Loading fills the same edits, so
  // loads have to run with loading_ set.
  edit->OnChange = [this](TObject* s) { OnEditChange(s); };
  return edit;
}

// For lists that hold a value of the block. The lists that choose the block are made without this
// helper, because a change there must store and reload the page and not just mark it as edited.
TComboBox* TRecorderConfig::AddChoice(TControl* page, int x, int y, int w, int ctlId) {
  TComboBox* choice = ui::Make<TComboBox>(this, {page, x, y, w, 21, "", nullptr, ctlId},
                                          [](TComboBox* c) { c->SetStyle(csDropDownList); });
  choice->OnChange = [this](TObject* s) { OnEditChange(s); };
  return choice;
}

// Lays out one period in a strip 246 pixels wide, the switch ending at x + 176 + 70, and returns
// its three controls. The caller keeps the row at the index its period has in the block, since
// loading and storing pair the two by index.
TRecorderConfig::PeriodRow TRecorderConfig::AddPeriod(TControl* page, int x, int y, int startId, int endId,
                                                      int switchId, const char* switchTextId) {
  PeriodRow row;
  AddLabel(page, x, y, 36, "From", "ID_RC_TS1_FROM");
  row.start = AddEdit(page, x + 38, y, 50, 5, startId);
  AddLabel(page, x + 94, y, 24, "To", "ID_RC_TS1_TO");
  row.end = AddEdit(page, x + 120, y, 50, 5, endId);
  row.on = ui::Make<TCheckBox>(this, {page, x + 176, y + 2, 70, 17, "On", switchTextId, switchId});
  row.on->OnClick = [this](TObject* s) { OnEditChange(s); };
  return row;
}

void TRecorderConfig::BuildTimerPage() {
  TTabSheet* p = TabSheet1;
  AddLabel(p, 12, 12, 70, "Channel", "ID_RC_TS1_CHANNELNUM");
  CbxChannelIndex = ui::Make<TComboBox>(this, {p, 86, 12, 60, 21, "", nullptr, ids::kTimerChannel},
                                        [](TComboBox* c) { c->SetStyle(csDropDownList); });
  CbxChannelIndex->OnChange = [this](TObject* s) { CbxChannelIndexChange(s); };
  // Entering the list checks the periods of the channel still shown. A bad one takes the focus
  // back to its edit and is reported while its channel is still on the page.
  CbxChannelIndex->OnEnter = [this](TObject*) { ValidatePeriods(); };
  AddLabel(p, 160, 12, 70, "Quality", "ID_RC_TS1_RECORDQUALITY");
  CbxRecordQuality = AddChoice(p, 234, 12, kQualityWidth, ids::kTimerQuality);
  AddLabel(p, 360, 12, 70, "Frame rate", "ID_RC_TS1_FRAMERATE");
  CbxFrameRate = AddChoice(p, 434, 12, 80, ids::kTimerFrameRate);
  CbxFrameTimer = AddChoice(p, 524, 12, 80, ids::kTimerFrameMode);
  for (int d = 0; d < 8; ++d) {
    // Rows are 32 pixels apart, so the eighth starts at 52 + 32 * 7 = 276 and its edits end at
    // 297, inside the 340 pixels of the pages.
    const int y = 52 + 32 * d;
    DayLabels[d] = AddLabel(p, 12, y, 80, kDayDesign[d], kDayIds[d]);
    // Two periods a day, stored at 2 * d + k. The second period of Tuesday, d = 2 and k = 1, is
    // row 5, and the control ids count up from their bases in the same way. StorePeriods gets the
    // day back as i / 2.
    for (int k = 0; k < 2; ++k)
      TimerPeriods[2 * d + k] = AddPeriod(p, 96 + 300 * k, y, ids::kTimerStartBase + 2 * d + k,
                                          ids::kTimerEndBase + 2 * d + k, ids::kTimerSwitchBase + 2 * d + k,
                                          "ID_RC_TS1_SWITCH");
  }
}

void TRecorderConfig::BuildAlarmPage() {
  TTabSheet* p = TabSheet2;
  AddLabel(p, 12, 12, 90, "Alarm input", "ID_RCT2_LC1");
  CbxInputPort = ui::Make<TComboBox>(this, {p, 112, 12, 60, 21, "", nullptr, ids::kAlarmInput},
                                     [](TComboBox* c) { c->SetStyle(csDropDownList); });
  // Not OnEditChange: choosing another input has to store the page into the old input's blocks
  // before the new ones are loaded.
  CbxInputPort->OnChange = [this](TObject* s) { CbxInputPortChange(s); };
  CbxInputPort->OnEnter = [this](TObject*) { ValidatePeriods(); };
  AddLabel(p, 190, 12, 90, "Input type", "ID_SCT1_LC21");
  CbxInputType = AddChoice(p, 330, 12, 130, ids::kAlarmType);
  AddLabel(p, 12, 44, 90, "Output", "ID_RCT2_LC2");
  CbxAlarmOutput = AddChoice(p, 112, 44, kOutputWidth, ids::kAlarmOutput);
  AddLabel(p, 12, 76, 90, "Alarm time", "ID_RCT2_LC3");
  EdtAlarmTime = AddEdit(p, 112, 76, 50, 3, ids::kAlarmTime);
  AddLabel(p, 166, 76, 60, "seconds", "IDS_SECOND");
  AddLabel(p, 12, 108, 90, "Record time", "ID_RCT2_LC4");
  EdtAlarmRecordTime = AddEdit(p, 112, 108, 50, 3, ids::kAlarmRecordTime);
  AddLabel(p, 166, 108, 60, "seconds", "IDS_SECOND");
  AddLabel(p, 12, 140, 90, "PTZ action", "ID_RCT2_LC5");
  EdtAlarmPtz = AddEdit(p, 112, 140, 50, 2, ids::kAlarmPtz);
  AddLabel(p, 12, 172, 90, "Record channels", "ID_RCT2_LC7");
  BtnRecordChanSet = ui::Make<TButton>(this, {p, 112, 170, 80, 25, "Set", "ID_HOSTSET_CHANNEL_BC", ids::kAlarmChannels});
  // The mask chosen there has no control on this page; it is carried in recordMask_ between
  // loading and storing.
  BtnRecordChanSet->OnClick = [this](TObject* s) { BtnRecordChanSetClick(s); };
  AddLabel(p, 300, 44, 90, "Quality", "ID_RCT2_LC6");
  CbxAlarmQuality = AddChoice(p, 394, 44, kQualityWidth, ids::kAlarmQuality);
  AddLabel(p, 300, 76, 90, "Frame rate", "ID_RC_TS1_FRAMERATE");
  CbxAlarmFrameRate = AddChoice(p, 394, 76, 80, ids::kAlarmFrameRate);
  AddLabel(p, 478, 76, 40, "fps", "ID_RC_TS1_FRAMERATE_UNIT");
  CbxAlarmFrameMode = AddChoice(p, 394, 108, 80, ids::kAlarmFrameMode);
  const char* periodIds[2] = {"ID_RCT2_LC9", "ID_RCT2_LC10"};
  // The rows follow the order of a.periods, and StorePeriods names them by index + 1 in its
  // messages, which agrees with the labels Period 1 and Period 2.
  for (int k = 0; k < 2; ++k) {
    AddLabel(p, 12, 220 + 32 * k, 90, k == 0 ? "Period 1" : "Period 2", periodIds[k]);
    AlarmPeriods[k] = AddPeriod(p, 112, 220 + 32 * k, ids::kAlarmStartBase + k, ids::kAlarmEndBase + k,
                                ids::kAlarmSwitchBase + k, "ID_RCT2_LC8");
  }
}

void TRecorderConfig::BuildMotionPage() {
  TTabSheet* p = TabSheet3;
  AddLabel(p, 12, 12, 90, "Video channel", "ID_RCT2_LC11");
  CbxVideoChannel = ui::Make<TComboBox>(this, {p, 112, 12, 60, 21, "", nullptr, ids::kMotionChannel},
                                        [](TComboBox* c) { c->SetStyle(csDropDownList); });
  CbxVideoChannel->OnChange = [this](TObject* s) { CbxVideoChannelChange(s); };
  CbxVideoChannel->OnEnter = [this](TObject*) { ValidatePeriods(); };
  AddLabel(p, 190, 12, 60, "Area", "ID_RCT2_LC12");
  motionSet = ui::Make<TButton>(this, {p, 330, 10, 80, 25, "Set", "ID_HOSTSET_CHANNEL_BC", ids::kMotionArea});
  // The area is edited in its own dialog and goes from there into the record, so neither
  // LoadMotionPage nor StoreMotionPage touches it.
  motionSet->OnClick = [this](TObject* s) { motionSetClick(s); };
  AddLabel(p, 12, 44, 90, "Output", "ID_RCT3_LC2");
  CbxMotionOutput = AddChoice(p, 112, 44, kOutputWidth, ids::kMotionOutput);
  AddLabel(p, 12, 76, 90, "Alarm time", "ID_RCT2_LC3");
  EdtMotionAlarmTime = AddEdit(p, 112, 76, 50, 3, ids::kMotionTime);
  AddLabel(p, 166, 76, 60, "seconds", "IDS_SECOND");
  AddLabel(p, 12, 108, 90, "Record time", "ID_RCT2_LC4");
  EdtMotionRecordTime = AddEdit(p, 112, 108, 50, 3, ids::kMotionRecordTime);
  AddLabel(p, 166, 108, 60, "seconds", "IDS_SECOND");
  AddLabel(p, 12, 140, 90, "PTZ action", "ID_RCT2_LC5");
  EdtMotionPtz = AddEdit(p, 112, 140, 50, 2, ids::kMotionPtz);
  AddLabel(p, 12, 172, 90, "Sensitivity", "ID_RCT2_LC13");
  EdtSensitivity = AddEdit(p, 112, 172, 50, 2, ids::kMotionSensitivity);
  AddLabel(p, 300, 44, 90, "Quality", "ID_RCT2_LC6");
  CbxMotionQuality = AddChoice(p, 394, 44, kQualityWidth, ids::kMotionQuality);
  AddLabel(p, 300, 76, 90, "Frame rate", "ID_RC_TS1_FRAMERATE");
  CbxMotionFrameRate = AddChoice(p, 394, 76, 80, ids::kMotionFrameRate);
  AddLabel(p, 478, 76, 40, "fps", "ID_RC_TS1_FRAMERATE_UNIT");
  CbxMotionFrameMode = AddChoice(p, 394, 108, 80, ids::kMotionFrameMode);
  const char* periodIds[2] = {"ID_RCT2_LC9", "ID_RCT2_LC10"};
  // Same layout as on the alarm page but with its own control ids, as the controls of both pages
  // belong to one form.
  for (int k = 0; k < 2; ++k) {
    AddLabel(p, 12, 220 + 32 * k, 90, k == 0 ? "Period 1" : "Period 2", periodIds[k]);
    MotionPeriods[k] = AddPeriod(p, 112, 220 + 32 * k, ids::kMotionStartBase + k, ids::kMotionEndBase + k,
                                 ids::kMotionSwitchBase + k, "ID_RCT2_LC8");
  }
}

void TRecorderConfig::BuildSegmentPage() {
  AddLabel(TabSheet4, 12, 12, 110, "Segment length", "ID_RCT4_LC1");
  Interval = AddEdit(TabSheet4, 126, 12, 50, 3, ids::kSegment);
  // Checked on leaving the edit as well as on Apply. IntervalExit remembers the text, which lets
  // StoreAllPages avoid showing the same refusal twice.
  Interval->OnExit = [this](TObject* s) { IntervalExit(s); };
  AddLabel(TabSheet4, 182, 12, 60, "minutes", "IDS_MINUTE");
}

// The item lists as designed; localising refills them from the texts.
void TRecorderConfig::FillChoices() {
  auto fill = [](TComboBox* c, const std::vector<std::string>& items) {
    // Clearing a list drops its choice. The position is saved and set again, so a refill in
    // another language keeps the entry and changes just its wording.
    const int at = c->ItemIndex();
    c->Items->Clear();
    for (const std::string& item : items) c->Items->Add(item);
    c->SetItemIndex(at);
  };
  auto text = [](const char* id, const char* design) { return ui::LoadTextOr(id, design); };
  std::vector<std::string> quality, modes, outputs, types;
  for (int i = 0; i < 5; ++i) quality.push_back(text(kQualityIds[i], kQualityDesign[i]));
  modes = {text("ID_RC_TS1_FRAMETIMER_ITEM1", "Fixed"), text("ID_RC_TS1_FRAMETIMER_ITEM2", "Variable")};
  // Item 0 is no output and item n is port n, so the position in the list is also the port number.
  outputs.push_back(text("ID_RCT2_LI1", "None"));
  const std::string port = text("ID_RCT2_LI2", "Port ");
  for (int i = 1; i <= 4; ++i) outputs.push_back(port + std::to_string(i));
  // The order matters: LoadAlarmPage selects item 1 for a closed input, and StoreAlarmPage reads
  // item 1 back as closed.
  types = {text("ID_SCT1_LI22", "Normally open"), text("ID_SCT1_LI23", "Normally closed")};
  for (TComboBox* c : {CbxRecordQuality, CbxAlarmQuality, CbxMotionQuality}) fill(c, quality);
  for (TComboBox* c : {CbxFrameTimer, CbxAlarmFrameMode, CbxMotionFrameMode}) fill(c, modes);
  for (TComboBox* c : {CbxAlarmOutput, CbxMotionOutput}) fill(c, outputs);
  fill(CbxInputType, types);
  for (TComboBox* c : {CbxFrameRate, CbxAlarmFrameRate, CbxMotionFrameRate})
    fill(c, std::vector<std::string>(std::begin(kFrameRates), std::end(kFrameRates)));
  // Kept for StorePeriods, which puts the name of the day into its refusal.
  for (int d = 0; d < 8; ++d) dayNames_[d] = text(kDayIds[d], kDayDesign[d]);
}

// Lists of channels the blocks belong to; there are 16 blocks of each kind.
void TRecorderConfig::FillChannelLists() {
  // Keeps the list between 1 and 16 entries: a count of 0 still gives one channel, and 32 gives
  // 16, so an index from the list stays inside the blocks. Without a main window there is one
  // entry.
  const int channels = std::clamp(MainWindowForm() ? AdminChannelCount : 1, 1, 16);
  const int inputs = std::clamp(MainWindowForm() ? RecorderChannels : 1, 1, 16);
  auto fill = [](TComboBox* c, int n) {
    c->Items->Clear();
    // The items count from 1 and the blocks from 0, so the item "3" stands for block 2.
    for (int i = 1; i <= n; ++i) c->Items->Add(std::to_string(i));
    c->SetItemIndex(0);
  };
  fill(CbxChannelIndex, channels);
  fill(CbxVideoChannel, channels);
  fill(CbxInputPort, inputs);
}

// ---- loading

void TRecorderConfig::LoadAllPages() {
  // Each list and its stored index are set together before the page is loaded. The load reads the
  // list and the store reads the index, so if they differed, one entry's values would be written
  // over another's.
  CbxChannelIndex->SetItemIndex(0);
  timerIndex_ = 0;
  LoadTimerPage();
  CbxInputPort->SetItemIndex(0);
  inputIndex_ = 0;
  LoadAlarmPage();
  CbxVideoChannel->SetItemIndex(0);
  motionIndex_ = 0;
  LoadMotionPage();
  Interval->SetText(Number(g_sysconfig.segment_minutes));
}

// Fills one row from its period. The caller has loading_ set, since these changes are not edits.
void TRecorderConfig::LoadPeriod(const PeriodRow& row, const korvex::RECPERIOD& period) {
  row.start->SetText(korvex::PeriodClockText(period.start_hour, period.start_minute));
  row.end->SetText(korvex::PeriodClockText(period.end_hour, period.end_minute));
  row.on->SetChecked(false);
  // The record holds the switch the other way round: off == 0 means the period is in force and the
  // box is checked.
  if (period.off == 0) row.on->SetChecked(true);
}

void TRecorderConfig::LoadTimerPage() {
  // Reads the block from the list, not from timerIndex_. ChangeEntry and LoadAllPages set both to
  // the same entry before they call this.
  const korvex::TIMERRECCONFIG& t = g_sysconfig.timers[Index(CbxChannelIndex)];
  ShowChoice(CbxRecordQuality, t.quality);
  ShowChoice(CbxFrameRate, t.frame_rate);
  ShowChoice(CbxFrameTimer, t.frame_mode);
  // Row i shows period i, the numbering BuildTimerPage gave the rows: two for each of the eight
  // day rows.
  for (int i = 0; i < 16; ++i) LoadPeriod(TimerPeriods[i], t.periods[i]);
}

void TRecorderConfig::LoadAlarmPage() {
  // One index serves both records: the alarm settings come from g_sysconfig, the input type and
  // the record mask from g_recconfig.
  const int i = Index(CbxInputPort);
  const korvex::ALARMINCONFIG& a = g_sysconfig.alarm_inputs[i];
  ShowChoice(CbxAlarmOutput, a.output_port);
  EdtAlarmTime->SetText(Number(a.alarm_time));
  EdtAlarmRecordTime->SetText(Number(a.record_time));
  // Shown with at least two digits, so action 5 appears as 05.
  EdtAlarmPtz->SetText(TwoDigits(a.ptz_action));
  ShowChoice(CbxAlarmQuality, a.quality);
  ShowChoice(CbxAlarmFrameRate, a.frame_rate);
  ShowChoice(CbxAlarmFrameMode, a.frame_mode);
  ShowChoice(CbxInputType, korvex::AlarmInputClosed(g_recconfig, i) ? 1 : 0);
  for (int k = 0; k < 2; ++k) LoadPeriod(AlarmPeriods[k], a.periods[k]);
  // Has to be taken over with each load, because StoreAlarmPage writes it to the input it stores.
  // A mask left from another input would be copied to this one.
  recordMask_ = g_recconfig.record_masks[i];
}

void TRecorderConfig::LoadMotionPage() {
  // Takes the block from the list, like the other two loads. The area in this block is read by
  // motionSetClick when its dialog opens.
  const korvex::MOTIONRECCONFIG& m = g_sysconfig.motion[Index(CbxVideoChannel)];
  ShowChoice(CbxMotionOutput, m.output_port);
  EdtMotionAlarmTime->SetText(Number(m.alarm_time));
  EdtMotionRecordTime->SetText(Number(m.record_time));
  EdtMotionPtz->SetText(TwoDigits(m.ptz_action));
  EdtSensitivity->SetText(Number(m.sensitivity));
  ShowChoice(CbxMotionQuality, m.quality);
  ShowChoice(CbxMotionFrameRate, m.frame_rate);
  ShowChoice(CbxMotionFrameMode, m.frame_mode);
  for (int k = 0; k < 2; ++k) LoadPeriod(MotionPeriods[k], m.periods[k]);
}

// ---- storing

bool TRecorderConfig::StorePeriods(PeriodPage page, const PeriodRow* rows, korvex::RECPERIOD* periods, int count) {
  // Rows are checked and stored one after the other, so the rows before a refused one are already
  // in the block, while the refused one and those after it keep their old values there.
  for (int i = 0; i < count; ++i) {
    const korvex::PeriodClock start = korvex::ReadPeriodClock(rows[i].start->Text());
    const korvex::PeriodClock end = korvex::ReadPeriodClock(rows[i].end->Text());
    const bool on = rows[i].on->Checked();
    // A switched-off period is stored without the order check, so its times may stand in any order
    // until it is switched on.
    if (on) {
      if (const char* refusal = korvex::StoreOrderRefusal(page, start, end)) {
        // The message names the row in the terms of its page. On the timer page row 5 gives
        // dayNames_[2], Tuesday; on the alarm and motion pages row 1 gives the number 2.
        std::string text;
        if (page == PeriodPage::kTimer)
          text = ui::LoadText(refusal) + dayNames_[i / 2] + ui::LoadText("IDM_M110");
        else if (page == PeriodPage::kAlarm)
          text = ui::LoadText(refusal) + Number(i + 1) + ui::LoadText("IDM_M114");
        else
          text = ui::LoadText(refusal) + Number(i + 1) + ui::LoadText("IDM_M118");
        ShowInfo(text);
        return false;
      }
    }
    korvex::StorePeriod(periods[i], start, end, on);
  }
  return true;
}

bool TRecorderConfig::StoreTimerPage() {
  // Writes to timerIndex_ and not to the list's choice: when ChangeEntry calls this the list has
  // already moved on, and when BtnApplyAllItemClick calls it the index runs over the entries while
  // the list stands still.
  korvex::TIMERRECCONFIG& t = g_sysconfig.timers[timerIndex_];
  TakeChoice(CbxRecordQuality, t.quality);
  TakeChoice(CbxFrameRate, t.frame_rate);
  TakeChoice(CbxFrameTimer, t.frame_mode);
  // The result is that of the periods alone; the three choices above are in the block by then,
  // even if a period is refused.
  return StorePeriods(PeriodPage::kTimer, TimerPeriods, t.periods, 16);
}

bool TRecorderConfig::StoreAlarmPage() {
  // Tested before anything is written, so a refused record time leaves both records as they were.
  if (!korvex::RecordTimeAccepted(EdtAlarmRecordTime->Text())) {
    ShowInfo(ui::LoadText("IDM_M111") + Number(CbxInputPort->ItemIndex()) + " : " + ui::LoadText("IDM_M112"));
    // Puts the edit back to 30, the same number that the store below uses for a text without a
    // number.
    EdtAlarmRecordTime->SetText("30");
    return false;
  }
  korvex::ALARMINCONFIG& a = g_sysconfig.alarm_inputs[inputIndex_];
  TakeChoice(CbxAlarmOutput, a.output_port);
  // The edit takes at most three characters, so a typed value is 999 at most and fits 16 bits. A
  // text that gives no number is stored as 30.
  a.alarm_time = static_cast<uint16_t>(korvex::NumberOr(EdtAlarmTime->Text(), 30));
  a.record_time = static_cast<uint16_t>(korvex::NumberOr(EdtAlarmRecordTime->Text(), 30));
  a.ptz_action = static_cast<uint16_t>(korvex::NumberOr(EdtAlarmPtz->Text(), 0));
  TakeChoice(CbxAlarmQuality, a.quality);
  TakeChoice(CbxAlarmFrameRate, a.frame_rate);
  TakeChoice(CbxAlarmFrameMode, a.frame_mode);
  // The mask and the input type belong to the other record, g_recconfig. This one store therefore
  // changes both records, and ApplyClick has to send both.
  g_recconfig.record_masks[inputIndex_] = recordMask_;
  korvex::SetAlarmInputClosed(g_recconfig, inputIndex_, CbxInputType->ItemIndex() == 1);
  return StorePeriods(PeriodPage::kAlarm, AlarmPeriods, a.periods, 2);
}

bool TRecorderConfig::StoreMotionPage() {
  // As on the alarm page, the record time is tested before the block is touched, and a refusal
  // puts 30 into the edit.
  if (!korvex::RecordTimeAccepted(EdtMotionRecordTime->Text())) {
    ShowInfo(ui::LoadText("IDM_M115") + Number(CbxVideoChannel->ItemIndex()) + ": " + ui::LoadText("IDM_M116"));
    EdtMotionRecordTime->SetText("30");
    return false;
  }
  // Uses motionIndex_ for the reason StoreTimerPage uses its index. The block's area is left as it
  // is, so applying to all channels keeps each channel's own area.
  korvex::MOTIONRECCONFIG& m = g_sysconfig.motion[motionIndex_];
  TakeChoice(CbxMotionOutput, m.output_port);
  m.alarm_time = static_cast<uint16_t>(korvex::NumberOr(EdtMotionAlarmTime->Text(), 30));
  m.record_time = static_cast<uint16_t>(korvex::NumberOr(EdtMotionRecordTime->Text(), 30));
  m.ptz_action = static_cast<uint16_t>(korvex::NumberOr(EdtMotionPtz->Text(), 30));
  // The field has 8 bits; the edit takes two characters, so a typed value is 99 at most.
  m.sensitivity = static_cast<uint8_t>(korvex::NumberOr(EdtSensitivity->Text(), 0));
  TakeChoice(CbxMotionQuality, m.quality);
  TakeChoice(CbxMotionFrameRate, m.frame_rate);
  TakeChoice(CbxMotionFrameMode, m.frame_mode);
  return StorePeriods(PeriodPage::kMotion, MotionPeriods, m.periods, 2);
}

bool TRecorderConfig::StoreAllPages() {
  // All three pages are stored, not just the one shown, since edits may wait on the others too.
  // Each store covers the entry its index names; entries left earlier were stored by ChangeEntry.
  // The first refusal ends the chain, so a later page does not add a second message.
  if (!StoreTimerPage() || !StoreAlarmPage() || !StoreMotionPage()) return false;
  // A segment text that is no length is refused before anything is sent.
  // Pressing Apply from the segment edit has just shown the refusal when
  // the edit was left; it is not shown a second time.
  const std::string segment = Interval->Text();
  if (!korvex::SegmentAccepted(segment)) {
    // Both conditions are needed. With the focus elsewhere, or with a text other than the one
    // IntervalExit last saw, the user may not have seen the refusal for this text, so it is shown
    // now.
    if (!(Interval->Focused() && segment == refusedSegment_)) {
      ui::ShowBoxById(ui::BoxKind::Error, "IDM_M33");
      Interval->SetFocus();
    }
    return false;
  }
  // Reached after the three pages are stored and the text is accepted, so a refusal above leaves
  // the old length in the record.
  g_sysconfig.segment_minutes = static_cast<uint16_t>(korvex::NumberOr(Interval->Text(), 0));
  return true;
}

// The page shown only; each switched-on period, end before start.
bool TRecorderConfig::ValidatePeriods() {
  // When PageControl1Changing calls this, the page being left is still the active one, so a
  // refusal keeps the user on the page with the bad period.
  TTabSheet* page = PageControl1->ActivePage();
  const PeriodRow* rows = nullptr;
  int count = 0;
  PeriodPage kind = PeriodPage::kTimer;
  if (page == TabSheet1) {
    rows = TimerPeriods, count = 16;
  } else if (page == TabSheet2) {
    rows = AlarmPeriods, count = 2, kind = PeriodPage::kAlarm;
  } else if (page == TabSheet3) {
    rows = MotionPeriods, count = 2, kind = PeriodPage::kMotion;
  }
  // On the segment page count stays 0, so the loop is skipped, rows is not used while null, and
  // the result is true.
  for (int i = 0; i < count; ++i) {
    // A switched-off period may hold any times and does not keep the user from leaving the page.
    if (!rows[i].on->Checked()) continue;
    // PeriodCheckRefusal reports through this whether the end is at fault; the focus then goes to
    // the end edit, otherwise to the start edit.
    bool atEnd = false;
    if (const char* refusal = korvex::PeriodCheckRefusal(kind, rows[i].start->Text(), rows[i].end->Text(), &atEnd)) {
      (atEnd ? rows[i].end : rows[i].start)->SetFocus();
      ui::ShowBoxById(ui::BoxKind::Error, refusal);
      return false;
    }
  }
  return true;
}

// Every entry's switched-on periods as the records hold them: a channel
// left with a bad period was stored when its list moved on and is not on the
// page any more. The first one found is shown, then refused as the page
// check refuses it.
bool TRecorderConfig::ValidateStoredPeriods() {
  // What the search needs for one page: where its periods lie in the records, and the list, index
  // and load that bring an entry back to the page. The pointers lead to the dialog's own members,
  // so changes made through them last after the return.
  struct Kind {
    PeriodPage page;
    TTabSheet* sheet;
    TComboBox* list;
    int* index;
    void (TRecorderConfig::*load)();
    const PeriodRow* rows;
    int count;
    // Gives the first period of a block. The timer, alarm and motion blocks are different types,
    // and this lets one loop read all three.
    std::function<korvex::RECPERIOD*(int entry)> periods;
  };
  // The order is also the order of the search: a bad timer period is reported before one of an
  // alarm input or of motion.
  const Kind kinds[] = {
      {PeriodPage::kTimer, TabSheet1, CbxChannelIndex, &timerIndex_, &TRecorderConfig::LoadTimerPage, TimerPeriods,
       16, [](int e) { return g_sysconfig.timers[e].periods; }},
      {PeriodPage::kAlarm, TabSheet2, CbxInputPort, &inputIndex_, &TRecorderConfig::LoadAlarmPage, AlarmPeriods, 2,
       [](int e) { return g_sysconfig.alarm_inputs[e].periods; }},
      {PeriodPage::kMotion, TabSheet3, CbxVideoChannel, &motionIndex_, &TRecorderConfig::LoadMotionPage,
       MotionPeriods, 2, [](int e) { return g_sysconfig.motion[e].periods; }},
  };
  for (const Kind& kind : kinds) {
    // The list tells how many entries can be chosen; blocks beyond it are not searched, since they
    // could not be shown. The limit of 16 is the number of blocks.
    const int entries = std::min(kind.list->Items->Count(), 16);
    for (int e = 0; e < entries; ++e) {
      const korvex::RECPERIOD* periods = kind.periods(e);
      for (int i = 0; i < kind.count; ++i) {
        const korvex::RECPERIOD& p = periods[i];
        // Same rule as in ValidatePeriods: a period that is not in force is not checked.
        if (p.off != 0) continue;
        bool atEnd = false;
        // The check works on texts, so the stored hours and minutes are turned back into the text
        // that LoadPeriod would put into the edits. Stored and shown periods thus pass the same
        // test.
        const char* refusal =
            korvex::PeriodCheckRefusal(kind.page, korvex::PeriodClockText(p.start_hour, p.start_minute),
                                       korvex::PeriodClockText(p.end_hour, p.end_minute), &atEnd);
        if (!refusal) continue;
        // Covers the change of page and the load, so that showing the entry does not count as an
        // edit.
        loading_ = true;
        PageControl1->SetActivePage(kind.sheet);
        // Called directly so that the button for all channels matches the new page.
        PageControl1Change(PageControl1);
        // The list, the index and the loaded page must move together, as in ChangeEntry. If the
        // index stayed behind, the next store would write this entry's values into another block.
        kind.list->SetItemIndex(e);
        *kind.index = e;
        (this->*kind.load)();
        loading_ = false;
        (atEnd ? kind.rows[i].end : kind.rows[i].start)->SetFocus();
        // Returning at the first bad period leaves it on the page to be corrected. The next Apply
        // stores the page and searches again from the start, so several bad periods come up one at
        // a time.
        ui::ShowBoxById(ui::BoxKind::Error, refusal);
        return false;
      }
    }
  }
  return true;
}

void TRecorderConfig::ShowInfo(const std::string& text) { ui::ShowBox(ui::BoxKind::Information, text); }
