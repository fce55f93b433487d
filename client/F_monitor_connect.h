// Connect a video window.
#pragma once
#include "ui/ui.h"

class TMonitorConnect : public TForm {
 public:
  explicit TMonitorConnect(TComponent* AOwner);
  TButton* BtnClose;
};

extern TMonitorConnect* MonitorConnect;
