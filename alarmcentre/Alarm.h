// Sentova's main form: hidden, shown as a tray icon with a menu. It owns the
// receiver, takes its socket notices, and turns an external alarm into an
// animated icon with a looping sound.
#pragma once
#include <memory>
#include <string>

#include "ui/imagelist.h"
#include "ui/trayicon.h"
#include "ui/ui.h"

class AlarmReceiver;

class TFmMain : public TForm {
 public:
  explicit TFmMain(TComponent* owner);
  ~TFmMain() override;

  TTrayIcon* TrayIcon;
  TImageList* ImageList;    // the normal picture at index 1
  TImageList* ImageList2;   // the animation's frames
  TPopupMenu* PopupMenu;
  TMenuItem* MnuStart;
  TMenuItem* MnuShowAlarmInfo;
  TMenuItem* MnuSetPort;
  TMenuItem* MnuQuit;

  int UDPPort = 4000;
  int ScrollCounts = 5;
  bool StartWhenRun = false;

  std::string ProgramFolder() const { return programFolder_; }
  std::string LogFolder() const { return logFolder_; }
  bool Receiving() const { return receiving_; }

  void ApplyLanguage();
  void StartReceiving();
  void StopReceiving();
  void StartAlarmSignal();
  void StopAlarmSignal();
  void ShowNormalTrayIcon();
  void MinimizeToTray();

  void MnuStartClick(TObject* Sender);
  void MnuShowAlarmInfoClick(TObject* Sender);
  void MnuSetPortClick(TObject* Sender);
  void MnuQuitClick(TObject* Sender);

 private:
  std::string programFolder_, logFolder_;
  std::unique_ptr<AlarmReceiver> receiver_;
  bool receiving_ = false;
  bool alarmSignalled_ = false;
  std::string startText_, stopText_;
};

extern TFmMain* FmMain;
