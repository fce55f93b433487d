// The alarm information window: the recorders that have reported, one
// recorder's panel with five views, two tickers and the log buttons.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "alarmcentre/Logpanel.h"
#include "alarmcentre/core/ticker.h"
#include "ui/imagelist.h"
#include "ui/ui.h"

class TFmAlarmInfo : public TForm {
 public:
  explicit TFmAlarmInfo(TComponent* owner);
  ~TFmAlarmInfo() override;

  TPanel* Panel1;
  TPanel* Panel2;
  TLabel* Label1;
  TLabel* Label2;
  TGroupBox* GroupBox2;
  TListView* LstvIP;
  TImageList* ImageList1;
  TPanel* Panel3;
  TLabel* LabStatename;
  TButton* BtnChangeInfo;
  TButton* BtnViewRunlog;
  TButton* BtnViewLogFile;
  TButton* BtnClose;
  TPopupMenu* MnuChangeInfo;
  TMenuItem* N[5];
  TTimer* Timer1;

  int RecorderCount() const { return int(recorders_.size()); }
  // The row (and table entry) of an address, -1 when it has not reported.
  int RecorderIndex(const std::string& address) const;
  RecorderLogPanel* FindRecorderPanel(const std::string& address) const;
  // Appends the row and its panel; the first recorder gets selected.
  void AddRecorder(const std::string& caption, const std::string& address);
  // Takes the row and its panel away; when it was selected, the next row is
  // selected at SettleSelection.
  void RemoveRecorder(int row);
  void SettleSelection();
  void SetRecorderImage(int row, int image);
  void SetRecorderCaption(int row, const std::string& caption);
  // Append a line to the upper or lower ticker; the labels follow at the
  // next ShowPushedTickers, once for any number of lines.
  void PushExternalTicker(const std::string& line);
  void PushRecorderTicker(const std::string& line);
  void ShowPushedTickers();
  // The caption says how many reports the window did not show.
  void SetNotShown(uint64_t count);
  void ApplyLanguage();

  void ShowView(int item);   // N1Click .. N5Click
  void LstvIPSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void LstvIPClick(TObject* Sender);
  void OpenLog(const std::string& prefix);
  void Timer1Timer(TObject* Sender);
  // The tickers run while the window is shown, not minimised and the mouse
  // is off their bands.
  void UpdateTickerPause();

 private:
  struct Recorder {
    std::unique_ptr<RecorderLogPanel> panel;
    std::string address;
  };
  struct TickerBand {
    std::unique_ptr<sentova::TickerRow> row;
    std::vector<TLabel*> labels;
    std::vector<RECT> placed;   // where each label was last put
    TPanel* band = nullptr;
  };
  void MakeTicker(TickerBand& t, TPanel* band, int createdWidth, int longWidth);
  void PushTicker(TickerBand& t, const std::string& line);
  void ShowTicker(TickerBand& t);
  bool TickerHasLines() const;
  std::vector<Recorder> recorders_;
  int reselect_ = -1;   // the row to select once removals settle, -1: none
  uint64_t notShown_ = 0;
  std::string caption_;   // the caption without the count
  std::vector<TListView*> templates_;
  TickerBand upper_, lower_;
};

extern TFmAlarmInfo* FmAlarmInfo;
