#include "F_monitor_connect.h"

TMonitorConnect* MonitorConnect = nullptr;

TMonitorConnect::TMonitorConnect(TComponent* AOwner) : TForm(AOwner, "TMonitorConnect") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Connect a video window");
  SetClientSize(320, 120);
  BtnClose = new TButton(this);
  BtnClose->SetParent(this);
  BtnClose->SetBounds(122, 80, 75, 25);
  BtnClose->SetCaption("Close");
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
