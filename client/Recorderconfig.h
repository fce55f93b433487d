// The recorder's recording configuration: timer schedules per channel,
// recording on each alarm input, recording on motion per channel and the
// segment length. Edits the blocks of the two records in memory; Apply writes
// both records whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/config/recording_rules.h"
#include "ui/ui.h"

class TRecorderConfig : public TForm {
 public:
  explicit TRecorderConfig(TComponent* AOwner);

  struct PeriodRow {
    TEdit* start;
    TEdit* end;
    TCheckBox* on;  // checked: the period is in force
  };

  TPageControl* PageControl1;
  TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
  TButton *Apply, *Return, *BtnApplyAllItem;

  // Timer.
  TComboBox *CbxChannelIndex, *CbxRecordQuality, *CbxFrameRate, *CbxFrameTimer;
  TLabel* DayLabels[8];
  PeriodRow TimerPeriods[16];  // 2d + k

  // Alarm input.
  TComboBox *CbxInputPort, *CbxInputType, *CbxAlarmOutput, *CbxAlarmQuality, *CbxAlarmFrameRate, *CbxAlarmFrameMode;
  TEdit *EdtAlarmTime, *EdtAlarmRecordTime, *EdtAlarmPtz;
  PeriodRow AlarmPeriods[2];
  TButton* BtnRecordChanSet;

  // Motion.
  TComboBox *CbxVideoChannel, *CbxMotionOutput, *CbxMotionQuality, *CbxMotionFrameRate, *CbxMotionFrameMode;
  TEdit *EdtMotionAlarmTime, *EdtMotionRecordTime, *EdtMotionPtz, *EdtSensitivity;
  PeriodRow MotionPeriods[2];
  TButton* motionSet;

  // Segment length.
  TEdit* Interval;

  void FormActivate(TObject* Sender);
  void OnEditChange(TObject* Sender);
  void CbxChannelIndexChange(TObject* Sender);
  void CbxInputPortChange(TObject* Sender);
  void CbxVideoChannelChange(TObject* Sender);
  void PageControl1Changing(TObject* Sender, bool& AllowChange);
  void PageControl1Change(TObject* Sender);
  void IntervalExit(TObject* Sender);
  void ApplyClick(TObject* Sender);
  void BtnApplyAllItemClick(TObject* Sender);
  void motionSetClick(TObject* Sender);
  void BtnRecordChanSetClick(TObject* Sender);

 private:
  // Building (Recorderconfig_pages.cpp).
  void BuildTimerPage();
  void BuildAlarmPage();
  void BuildMotionPage();
  void BuildSegmentPage();
  TLabel* AddLabel(TControl* page, int x, int y, int w, const std::string& design, const char* id);
  TEdit* AddEdit(TControl* page, int x, int y, int w, int maxLength, int ctlId);
  TComboBox* AddChoice(TControl* page, int x, int y, int w, int ctlId);
  PeriodRow AddPeriod(TControl* page, int x, int y, int startId, int endId, int switchId, const char* switchTextId);
  void FillChoices();
  void FillChannelLists();

  // Loading and storing; a store returns false when it refused.
  void LoadAllPages();
  bool StoreAllPages();
  void LoadTimerPage();
  void LoadAlarmPage();
  void LoadMotionPage();
  bool StoreTimerPage();
  bool StoreAlarmPage();
  bool StoreMotionPage();
  void LoadPeriod(const PeriodRow& row, const korvex::RECPERIOD& period);
  bool StorePeriods(korvex::PeriodPage page, const PeriodRow* rows, korvex::RECPERIOD* periods, int count);
  bool ValidatePeriods();
  bool ValidateStoredPeriods();
  bool ChangeEntry(TComboBox* list, int* index, bool (TRecorderConfig::*store)(), void (TRecorderConfig::*load)());
  void ShowInfo(const std::string& text);

  int timerIndex_ = 0, inputIndex_ = 0, motionIndex_ = 0;
  bool modified_ = false;  // set by the first edit, cleared by Apply
  bool loading_ = false;   // the pages are being filled, not edited
  bool loaded_ = false;
  uint16_t recordMask_ = 0;  // of the input shown on page 2
  std::string dayNames_[8];
  std::string refusedSegment_;  // the segment text last refused on leaving its edit
};
