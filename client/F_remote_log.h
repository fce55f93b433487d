// The recorder's run log and alarm log, one page each, read when the dialog
// first becomes active.
#pragma once
#include "ui/ui.h"

class TRemoteLog : public TForm {
 public:
  explicit TRemoteLog(TComponent* AOwner);

  TPageControl* PageControl1;
  TTabSheet *TabSheet1, *TabSheet2;  // run log, alarm log
  TListView *RunLogGrid, *AlarmLogGrid;
  TLabel *RunCount, *AlarmCount;
  TButton* Return;

  void FormActivate(TObject* Sender);

 private:
  // One log into its page; false when the recorder answered wrongly (the
  // session is ended then).
  bool QueryLog(uint16_t command, TListView* grid, TLabel* count);
  bool queried_ = false;
};
