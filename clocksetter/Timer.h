// Horiq's main form: it lives in the notification area, holds the host
// table, the pass and its timer, and offers Start, the interval and exit.
#pragma once
#include <vector>

#include "clocksetter/Clockpass.h"
#include "ui/imagelist.h"
#include "ui/trayicon.h"
#include "ui/ui.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);
  TTrayIcon* TrayIcon;
  TImageList* ImageList;
  TPopupMenu* PopupMenu;
  TMenuItem* Start;
  TMenuItem* TimeSet;
  TMenuItem* GetOut;
  TTimer* Horiqr;
  TClockPass* RemoteHost;

  void FormActivate(TObject* Sender);
  void StartClick(TObject* Sender);
  void TimeSetClick(TObject* Sender);
  void GetOutClick(TObject* Sender);
  void HoriqrTimer(TObject* Sender);
  bool LoadHostPasswords();
  void SyncAllHosts();

 private:
  std::vector<ClockHost> hosts_;
  bool started_ = false;
  bool passFromStart_ = false;  // the pass running (or last run) began with Start
  bool inTray_ = false;
};

extern TForm1* Form1;
