// The camera tour's start: one live-view password per recorder of the tour,
// typed behind "*" into a grid.
#pragma once
#include <string>
#include <vector>

#include "ui/stringgrid.h"
#include "ui/ui.h"

class TFmSetCircleMonitorPwd : public TForm {
 public:
  // hosts: the tour's recorders, one row each; passwords receives the
  // entered passwords on Start.
  TFmSetCircleMonitorPwd(TComponent* AOwner, const std::vector<std::string>& hosts,
                         std::vector<std::string>* passwords);

  TStringGrid* MonitorInfo;
  TButton* Button1;
  TButton* Button2;

  void FormActivate(TObject* Sender);
  void MonitorInfoSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void MonitorInfoSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  void Button1Click(TObject* Sender);

 private:
  int hostCount_ = 0;
  // The clear passwords of the host rows (row r at r - 1); as many as there
  // are hosts, so every host has one.
  std::vector<std::string> passwords_;
  std::vector<std::string>* out_;
};

extern TFmSetCircleMonitorPwd* FmSetCircleMonitorPwd;
