// System page (recorder-wide settings and the recorder's clock) and the
// serial port page of the system configuration dialog.
#include <cstring>

#include "client/F_system_config.h"
#include "client/F_system_config_fields.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Sysconfigids.h"
#include "recorder/config/clock_exchange.h"
#include "recorder/proto/dvrtime.h"
#include "ui/dialogs.h"

namespace {

// Runs the System page with the recorder's clock, and the serial port page. The settings go both
// ways between the controls and g_sysconfig through matching load and store methods, and since the
// store methods here refuse nothing, the exit handlers correct bad numbers as the user leaves a
// box. The clock takes a path of its own: SetRecorderClock keeps the two halves read from the
// recorder, LoadClock turns them into the date and time pickers, and SetClock sends the pickers'
// values back to the recorder.
const std::vector<std::string> kYesNo = {"Yes", "No"};
const std::vector<std::string> kYesNoIds = {"ID_SCT1_LI1", "ID_SCT1_LI2"};
const std::vector<std::string> kBaudRates = {"1200  bps", "2400  bps", "4800 bps", "9600 bps", "19200 bps"};

}  // namespace

void TSystemConfig::BuildSystemPage() {
  TTabSheet* p = TabSheet1;
  struct Row {
    const char* label;
    const char* id;
  };
  // Labels in the order of their texts; the controls follow row by row.
  const Row rows[] = {
      {"Label1", "ID_SCT1_LC1"},   {"Label8", "ID_SCT1_LC2"},   {"Label2", "ID_SCT1_LC3"},
      {"Label5", "ID_SCT1_LC5"},   {"Label12", "ID_SCT1_LC6"},  {"Label3", "ID_SCT1_LC7"},
      {"Label9", "ID_SCT1_LC8"},   {"Label7", "ID_SCT1_LC9"},   {"Label11", "ID_SCT1_LC10"},
      {"Label13", "ID_SCT1_LC11"}, {"Label39", "ID_SCT1_LC12"}, {"Label42", "ID_SCT1_LC13"},
      {"Label43", "ID_SCT1_LC14"}, {"Label14", "ID_SCT1_LC15"}, {"Label66", "ID_SCT1_LC16"},
      {"Label33", "ID_SCT1_LC17"}, {"Label30", "ID_SCT1_LC18"}, {"Label32", "ID_SCT1_LC19"},
      {"Label31", "ID_SCT1_LC20"}, {"Label58", "ID_SCT1_LC21"}, {"LabPlaybackFilterParam", "ID_SCT1_LC22"},
  };
  // Runs parallel to rows above, 21 entries each. The index of an entry is also the row number
  // given to at() below, so inserting one shifts every control after it.
  const char* design[] = {"System ID",     "Date",         "Time",          "Key lock",      "Sequence",
                          "Cover type",    "Auto record",  "Video format",  "Alarm beep",    "Record ahead",
                          "Quality",       "VGA",          "Language",      "Video switch",  "Rate changeable",
                          "I-frame",       "Screen",       "Alarm window",  "Frame rate",    "Alarm input",
                          "Playback filter"};
  std::vector<TLabel*> labels;
  // Eleven rows on the left, the other ten on the right. Row 13, for example, goes to x 340 and y
  // 10 + 2 * 30 = 70.
  for (int i = 0; i < 21; ++i) {
    const int x = i < 11 ? 8 : 340;
    const int y = 10 + (i % 11) * 30;
    labels.push_back(AddLabel(p, x, y, design[i], rows[i].id));
  }
  // Row 13 is the video switch. Its label is kept because ApplyVideoSwitchRule greys it together
  // with the choice.
  Label14 = labels[13];
  // The controls start after the longest label ("Automatische Aufnahme").
  auto at = [](int i, int& x, int& y) {
    x = (i < 11 ? 8 : 340) + 152;
    y = 10 + (i % 11) * 30;
  };
  int x, y;
  at(0, x, y);
  SystemId = AddEdit(p, x, y, 60, 3, sysconfigids::kSystemId);
  at(1, x, y);
  dBegin = ui::Make<TDateTimePicker>(this, {p, x, y, 120, 21}, [](TDateTimePicker* c) { c->Kind = dtkDate; });
  dBegin->SetCtlId(sysconfigids::kDate);
  // A fixed format, so the date reads the same whatever the regional settings of Windows are.
  dBegin->Perform(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("yyyy-MM-dd"));
  at(2, x, y);
  tBegin = ui::Make<TDateTimePicker>(this, {p, x, y, 120, 21}, [](TDateTimePicker* c) { c->Kind = dtkTime; });
  tBegin->SetCtlId(sysconfigids::kTime);
  // Shows no seconds, which is why SetClock sends them as zero.
  tBegin->Perform(DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("HH:mm"));
  at(3, x, y);
  AutoLockTime = AddEdit(p, x, y, 60, 3, sysconfigids::kAutoLockTime);
  AddLabel(p, x + 66, y, "s", "IDS_SECOND");  // Label4
  at(4, x, y);
  SwitchTime = AddEdit(p, x, y, 60, 3, sysconfigids::kSwitchTime);
  AddLabel(p, x + 66, y, "s", "IDS_SECOND");  // Label6
  at(5, x, y);
  VideoOverlay = AddChoice(p, x, y, 130, {"Automatic", "Manual"});
  Texts.Items(VideoOverlay, {"ID_SCT1_LI3", "ID_SCT1_LI4"});
  at(6, x, y);
  AutoRecord = AddChoice(p, x, y, 130, kYesNo);
  Texts.Items(AutoRecord, kYesNoIds);
  at(7, x, y);
  VideoFormat = AddChoice(p, x, y, 130, {"PAL", "NTSC"}, sysconfigids::kVideoFormat);
  at(8, x, y);
  AlarmBeep = AddChoice(p, x, y, 130, kYesNo);
  Texts.Items(AlarmBeep, kYesNoIds);
  at(9, x, y);
  AlarmOutputType = AddChoice(p, x, y, 130, kYesNo);
  Texts.Items(AlarmOutputType, kYesNoIds);
  at(10, x, y);
  ManualRecordQuality = AddChoice(p, x, y, 130, {"Bad", "Normal", "Good", "Better", "Best"});
  // Five names for five items. As with the other choices, the position of an item decides the
  // stored value, so a translation may change the words but not their order.
  Texts.Items(ManualRecordQuality, {"ID_SCT1_LI5", "ID_SCT1_LI6", "ID_SCT1_LI7", "ID_SCT1_LI8", "ID_SCT1_LI9"});
  at(11, x, y);
  VGAResolution = AddChoice(p, x, y, 130, {"800*600", "1024*768"});
  at(12, x, y);
  // Wide enough for "Chinesisch (vereinfacht)".
  Language = AddChoice(p, x, y, 170, {"1", "2", "3", "4", "5", "6", "7"});
  // Gives the seven numbered items their names. The ids do not run in sequence; what counts is
  // their position, which has to match the language value in the record.
  Texts.Items(Language, {"ID_SCT1_LI10", "ID_SCT1_LI111", "ID_SCT1_LI112", "ID_SCT1_LI11", "ID_SCT1_LI113",
                         "ID_SCT1_LI114", "ID_SCT1_LI115"});
  at(13, x, y);
  VideoSwitch = AddChoice(p, x, y, 130, {"01", "02", "03", "04"});
  at(14, x, y);
  Rate_changable = AddChoice(p, x, y, 130, kYesNo);
  Texts.Items(Rate_changable, {"ID_RC_TS1_FRAMETIMER_ITEM1", "ID_RC_TS1_FRAMETIMER_ITEM2"});
  at(15, x, y);
  MskIFrameInter = AddEdit(p, x, y, 60, 2, sysconfigids::kIFrameInterval);
  at(16, x, y);
  CbxScreenShowType = AddChoice(p, x, y, 130, {"All", "No name", "Nothing", "Automatic"});
  Texts.Items(CbxScreenShowType, {"ID_SCT1_LI12", "ID_SCT1_LI13", "ID_SCT1_LI14", "ID_SCT1_LI24"});
  at(17, x, y);
  CbxDistinctAlerm = AddChoice(p, x, y, 130, kYesNo);
  Texts.Items(CbxDistinctAlerm, kYesNoIds);
  at(18, x, y);
  CbxFrameRateSystem = AddChoice(p, x, y, 130, {"FULL", "1/2 F", "1/4 F", "1/8 F", "1/16 F"});
  at(19, x, y);
  CbxClarmInType = AddChoice(p, x, y, 130, {"Normally open", "Normally closed"});
  Texts.Items(CbxClarmInType, {"ID_SCT1_LI22", "ID_SCT1_LI23"});
  at(20, x, y);
  MskPlaybackFilterParam = AddEdit(p, x, y, 60, 1);

  // The two pickers are missing from these lists because the clock is not part of the record; they
  // report to SystemDateChange instead.
  for (TEdit* e : {SystemId, AutoLockTime, SwitchTime, MskIFrameInter, MskPlaybackFilterParam}) Bind(e);
  for (TComboBox* c : {VideoOverlay, AutoRecord, VideoFormat, AlarmBeep, AlarmOutputType, ManualRecordQuality,
                       VGAResolution, VideoSwitch, Language, Rate_changable, CbxScreenShowType, CbxDistinctAlerm,
                       CbxFrameRateSystem, CbxClarmInType})
    Bind(c);
  AutoRecord->Tag = kRestartNoticeTag;
  VideoFormat->Tag = kRestartNoticeTag;
  VGAResolution->Tag = kRestartNoticeTag;
  dBegin->OnChange = [this](TObject* s) { SystemDateChange(s); };
  tBegin->OnChange = [this](TObject* s) { SystemDateChange(s); };
  AutoLockTime->OnExit = [this](TObject* s) { AutoLockTimeExit(s); };
  SwitchTime->OnExit = [this](TObject* s) { SwitchTimeExit(s); };
  MskPlaybackFilterParam->OnExit = [this](TObject* s) { MskPlaybackFilterParamExit(s); };
}

void TSystemConfig::LoadSystem() {
  const korvex::DVRSYSCONFIG& r = g_sysconfig;
  // Shown without leading zeros, so a stored 5 appears as "5", while AutoLockTimeExit puts in
  // "005". StoreSystem reads both as the same number.
  ShowNumber(SystemId, r.system_id);
  ShowNumber(AutoLockTime, r.key_lock_time);
  ShowNumber(SwitchTime, r.sequence_dwell);
  ShowChoice(VideoOverlay, r.cover_type);
  ShowChoice(AutoRecord, r.auto_record);
  ShowChoice(VideoFormat, r.video_standard);
  ShowChoice(AlarmBeep, r.alarm_beep);
  ShowChoice(AlarmOutputType, r.record_ahead);
  ShowChoice(ManualRecordQuality, r.manual_quality);
  ShowChoice(VGAResolution, r.vga_resolution);
  ShowChoice(VideoSwitch, r.video_switch_output);
  ShowChoice(Language, r.language);
  ShowChoice(Rate_changable, r.rate_changeable);
  ShowNumber(MskIFrameInter, r.key_frame_interval);
  ShowChoice(CbxScreenShowType, r.screen_display);
  ShowChoice(CbxDistinctAlerm, r.explicit_alarm);
  ShowChoice(CbxFrameRateSystem, r.frame_rate);
  ShowChoice(CbxClarmInType, r.alarm_contact_type);
  ShowNumber(MskPlaybackFilterParam, r.playback_filter);
}

bool TSystemConfig::StoreSystem() {
  korvex::DVRSYSCONFIG& r = g_sysconfig;
  // Three characters fit in each of these three boxes, so 999 is the largest number typed and the
  // 16-bit fields hold it.
  r.system_id = static_cast<uint16_t>(korvex::LeadingInt(SystemId->Text()));
  r.key_lock_time = static_cast<uint16_t>(korvex::LeadingInt(AutoLockTime->Text()));
  r.sequence_dwell = static_cast<uint16_t>(korvex::LeadingInt(SwitchTime->Text()));
  TakeChoice(VideoOverlay, r.cover_type);
  TakeChoice(AutoRecord, r.auto_record);
  TakeChoice(VideoFormat, r.video_standard);
  TakeChoice(AlarmBeep, r.alarm_beep);
  TakeChoice(AlarmOutputType, r.record_ahead);
  TakeChoice(ManualRecordQuality, r.manual_quality);
  TakeChoice(VGAResolution, r.vga_resolution);
  TakeChoice(VideoSwitch, r.video_switch_output);
  TakeChoice(Language, r.language);
  TakeChoice(Rate_changable, r.rate_changeable);
  // Text that is no number is stored as an interval of 4.
  r.key_frame_interval = static_cast<uint16_t>(korvex::TextToIntDef(MskIFrameInter->Text(), 4));
  TakeChoice(CbxScreenShowType, r.screen_display);
  TakeChoice(CbxDistinctAlerm, r.explicit_alarm);
  TakeChoice(CbxFrameRateSystem, r.frame_rate);
  TakeChoice(CbxClarmInType, r.alarm_contact_type);
  r.playback_filter = static_cast<uint8_t>(korvex::TextToIntDef(MskPlaybackFilterParam->Text(), 0));
  // Nothing on this page can stop the dialog from storing; a number out of range is the business
  // of the exit handlers.
  return true;
}

void TSystemConfig::SetRecorderClock(uint32_t dateHalf, uint32_t timeHalf) {
  // Has to be called before LoadClock. Until then clockRead_ tells LoadClock that there is no
  // recorder time to show.
  clockRead_ = true;
  clockHalves_[0] = dateHalf;
  clockHalves_[1] = timeHalf;
}

void TSystemConfig::LoadClock() {
  SYSTEMTIME date{}, time{};
  proto::DVRTIME t;
  uint8_t bytes[proto::kDvrTimeSize];
  bool read = clockRead_;
  if (read) {
    korvex::JoinDvrTime(clockHalves_[0], clockHalves_[1], bytes);
    // Decoding comes first in the chain, so the fields of t are looked at only if it succeeded.
    // The ranges keep a nonsense time, such as month 0 or hour 24, out of the pickers; the PC's
    // time is shown in its place.
    read = proto::DecodeDvrTime(bytes, sizeof bytes, &t) && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= 31 && t.hour < 24 && t.minute < 60;
  }
  // Both structures start as the PC's local time, which is what the pickers show if the recorder's
  // clock was not read or made no sense.
  GetLocalTime(&date);
  time = date;
  if (read) {
    // Each picker gets only its own half from the recorder. The date structure keeps the PC's time
    // of day and the time structure the PC's date, which does no harm because SetClock takes each
    // half from its own picker.
    date.wYear = t.year;
    date.wMonth = t.month;
    date.wDay = t.day;
    time.wHour = t.hour;
    time.wMinute = t.minute;
    time.wSecond = 0;
    time.wMilliseconds = 0;
  }
  dBegin->SetDateTime(date);
  tBegin->SetDateTime(time);
}

bool TSystemConfig::SetClock() {
  const SYSTEMTIME date = dBegin->DateTime();
  const SYSTEMTIME time = tBegin->DateTime();
  proto::DVRTIME t;
  t.year = date.wYear;
  t.month = static_cast<uint8_t>(date.wMonth);
  t.day = static_cast<uint8_t>(date.wDay);
  t.hour = static_cast<uint8_t>(time.wHour);
  t.minute = static_cast<uint8_t>(time.wMinute);
  // The time picker may still hold seconds from the PC's clock. With 14:37:52 in it the recorder
  // is set to 14:37:00, as the user sees it.
  t.second = 0;
  t.reserved = 0;
  uint8_t bytes[proto::kDvrTimeSize];
  proto::EncodeDvrTime(t, bytes);
  uint32_t dateHalf = 0, timeHalf = 0;
  // The reverse of JoinDvrTime in LoadClock: the encoded time travels as two 32-bit halves, date
  // first.
  korvex::SplitDvrTime(bytes, &dateHalf, &timeHalf);
  // Without a main window nothing is sent and the result is false, the same answer as for a failed
  // call.
  return MainWindowForm() && SetRemoteTime(&dateHalf, &timeHalf);
}

void TSystemConfig::ApplyVideoSwitchRule() {
  // The choice is open only with exactly two channels; with 1 or 4 both it and its label are
  // greyed. StoreSystem still stores a greyed choice, which writes back the value that was loaded.
  const bool on = MainWindowForm() && AdminChannelCount == 2;
  VideoSwitch->SetEnabled(on);
  Label14->SetEnabled(on);
}

void TSystemConfig::AutoLockTimeExit(TObject*) {
  // Five seconds is the shortest lock time: 5 passes, while 4 brings the message and is replaced
  // by 5.
  if (korvex::LeadingInt(AutoLockTime->Text()) >= 5) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M42");
  AutoLockTime->SetText("005");
  AutoLockTime->SetFocus();
}

void TSystemConfig::SwitchTimeExit(TObject*) {
  // Only zero is turned down, as a sequence needs some time on each picture; it is replaced by 10
  // seconds.
  if (korvex::LeadingInt(SwitchTime->Text()) != 0) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M43");
  SwitchTime->SetText("010");
  SwitchTime->SetFocus();
}

void TSystemConfig::MskPlaybackFilterParamExit(TObject*) {
  // A box left empty or with nothing but spaces gets "0", the value StoreSystem would use anyway,
  // so no message is shown.
  if (!korvex::TrimText(MskPlaybackFilterParam->Text()).empty()) return;
  MskPlaybackFilterParam->SetText("0");
  MskPlaybackFilterParam->SetFocus();
}

// ---- Serial port

void TSystemConfig::BuildSerialPage() {
  TTabSheet* p = TabSheet9;
  const char* design[] = {"Baud rate", "Data bits", "Stop bits", "Parity"};
  const char* ids[] = {"ID_SCT9_LC1", "ID_SCT9_LC2", "ID_SCT9_LC3", "ID_SCT9_LC4"};
  for (int i = 0; i < 4; ++i) AddLabel(p, 16, 16 + 32 * i, design[i], ids[i]);
  CbxBaudRate = AddChoice(p, 150, 16, 120, kBaudRates, sysconfigids::kBaudRate);
  Bind(CbxBaudRate);
  // Data bits, stop bits and parity are fixed texts for information. They have no field in
  // LoadSerial or StoreSerial, so they are neither bound nor given a control id, and the loop
  // below disables them.
  Edit1 = AddEdit(p, 150, 48, 120, 0);
  Edit1->SetText("8");
  Edit2 = AddEdit(p, 150, 80, 120, 0);
  Edit2->SetText("1");
  Edit3 = AddEdit(p, 150, 112, 120, 0);
  // Borrows the parity text of the PTZ page, so "None" reads the same on both pages in every
  // language.
  Edit3->SetText(ui::LoadTextOr("ID_PTZSETTINGS_PARITYBIT1", "None"));
  for (TEdit* e : {Edit1, Edit2, Edit3}) e->SetEnabled(false);
}

void TSystemConfig::LoadSerial() { ShowChoice(CbxBaudRate, g_sysconfig.baud_rate); }

bool TSystemConfig::StoreSerial() {
  // A stored rate outside the five items shows as no selection and is kept as it was unless the
  // user picks one.
  TakeChoice(CbxBaudRate, g_sysconfig.baud_rate);
  return true;
}
