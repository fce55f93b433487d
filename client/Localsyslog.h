// The local event log viewer: the run-time and the alarm log of
// LocalLog.ini, one page each, newest line first. It only reads the file,
// each page once per opening.
#pragma once
#include "ui/inifile.h"
#include "ui/ui.h"

class TLocalLogForm : public TForm {
 public:
  explicit TLocalLogForm(TComponent* AOwner);

  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TListView* runLog;
  TStaticText* runTotal;
  TTabSheet* TabSheet2;
  TListView* alarmLog;
  TStaticText* alarmTotal;
  TButton* Return;
  TStaticText *StaticText1, *StaticText2, *StaticText4, *StaticText5;

  void FormActivate(TObject* Sender);
  void TabSheet1Show(TObject* Sender);
  void TabSheet2Show(TObject* Sender);

 private:
  void FillPage(const char* section, const char* totalSection, TListView* grid, TStaticText* total);
  bool alarmLoaded_ = false;
  bool runLoaded_ = false;
  TIniFile ini_;
};
