// The administrator passwords of the recorders, confirmed or typed before
// the clocks are set. Passwords show as stars.
#pragma once
#include <string>
#include <vector>

#include "clocksetter/Clockpass.h"
#include "ui/ui.h"

class TFmSetCircleMonitorPwd : public TForm {
 public:
  static constexpr int kMaxHosts = 100;
  // hosts: the host table, or null for the copy made at start-up.
  TFmSetCircleMonitorPwd(TComponent* owner, std::vector<ClockHost>* hosts = nullptr);
  TListView* MonitorInfo;
  TButton* Button1;
  TButton* Button2;
  void FillPasswordGrid();
  void MonitorInfoSetEditText(const std::string& text);
  void Button1Click(TObject* Sender);
  void FormActivate(TObject* Sender);

 private:
  void EditRow(int row);
  std::vector<ClockHost>* hosts_;
  int count_ = 0;
  std::vector<std::string> passwords_;
  TEdit* editor_;
  int editRow_ = -1;
  bool setting_ = false;
};

extern TFmSetCircleMonitorPwd* FmSetCircleMonitorPwd;
