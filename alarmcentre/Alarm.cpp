/*
 * Builds a tray-only main form and links user actions to an alarm receiver that reads UDP reports
 * on its own thread. The receiver posts a message to this window, whose handlers call back into it
 * so that reports are shown on the main thread in short slices. Those slices in turn ask this form
 * for the alarm signal or the normal icon. Whether reports are being read, whether the sound is
 * looping and what the icon shows are kept as separate states, so one can change without the
 * others.
 */
#include "alarmcentre/Alarm.h"

#include <mmsystem.h>

#include <stdexcept>

#include "alarmcentre/Alarmreceiver.h"
#include "alarmcentre/Alertinfo.h"
#include "alarmcentre/Setport.h"
#include "alarmcentre/Traypictures.h"
#include "alarmcentre/core/settings.h"
#include "suite/messages.h"

TFmMain* FmMain = nullptr;

TFmMain::TFmMain(TComponent* owner) : TForm(owner, "TFmMain") {
  SetClientSize(200, 60);
  SetCaption("Sentova");
  // A tool window never gets a taskbar button.
  SetWindowLongPtrA(Handle(), GWL_EXSTYLE, GetWindowLongPtrA(Handle(), GWL_EXSTYLE) | WS_EX_TOOLWINDOW);

  programFolder_ = ui::ProgramFolder();
  logFolder_ = programFolder_ + "Sentova\\";
  CreateDirectoryA(logFolder_.c_str(), nullptr);

  ImageList = new TImageList(this);
  sentova::AddSquares(ImageList, sentova::kTrayNormal, 2);
  ImageList2 = new TImageList(this);
  sentova::AddSquares(ImageList2, sentova::kTrayAlarmFrames, 4);

  PopupMenu = new TPopupMenu(this);
  MnuStart = ui::MakeItem(this, PopupMenu->Items, "\xC6\xF4\xB6\xAF", "ID_MAIN_MENU_START");
  MnuShowAlarmInfo = ui::MakeItem(this, PopupMenu->Items, "\xB1\xA8\xBE\xAF\xD0\xC5\xCF\xA2\xB2\xE9\xBF\xB4",
                                  "ID_MAIN_MENU_SHOW");
  MnuShowAlarmInfo->SetEnabled(false);
  ui::MakeItem(this, PopupMenu->Items, "-", nullptr);
  MnuSetPort = ui::MakeItem(this, PopupMenu->Items, "\xC9\xE8\xD6\xC3", "ID_MAIN_MENU_SETPORT");
  ui::MakeItem(this, PopupMenu->Items, "-", nullptr);
  MnuQuit = ui::MakeItem(this, PopupMenu->Items, "\xCD\xCB\xB3\xF6", "ID_MAIN_MENU_QUIT");
  MnuStart->OnClick = [this](TObject* s) { MnuStartClick(s); };
  MnuShowAlarmInfo->OnClick = [this](TObject* s) { MnuShowAlarmInfoClick(s); };
  MnuSetPort->OnClick = [this](TObject* s) { MnuSetPortClick(s); };
  MnuQuit->OnClick = [this](TObject* s) { MnuQuitClick(s); };

  TrayIcon = new TTrayIcon(this);
  TrayIcon->SetIcons(ImageList);
  TrayIcon->SetIconIndex(1);
  TrayIcon->SetHint("Sentova");
  // Either button opens the menu.
  TrayIcon->OnClick = [this](TObject*) {
    POINT p{};
    GetCursorPos(&p);
    // Without the foreground, a popup menu opened from a tray icon stays up when the user clicks
    // elsewhere.
    SetForegroundWindow(Handle());
    PopupMenu->Popup(p.x, p.y);
  };
  TrayIcon->OnRightClick = TrayIcon->OnClick;
  // A press of either button on the icon ends the alarm signal.
  TrayIcon->OnMouseDown = [this](TObject*) { StopAlarmSignal(); };
  TrayIcon->SetVisible(true);

  Texts.Caption(this, "ID_MAIN_CAPTION");
  Texts.AfterLoad = [this] {
    TrayIcon->SetHint(ui::LoadText("ID_MAIN_TRAYICON_HINT"));
    startText_ = ui::LoadText("ID_MAIN_MENU_START");
    stopText_ = ui::LoadText("ID_MAIN_MENU_STOP");
    // The caption follows the current state, so a language change while receiving still leaves the
    // stop wording on the item.
    MnuStart->SetCaption(receiving_ ? stopText_ : startText_);
  };
  Texts.Load();

  SetMessageHandler(WM_ALARM_SOCKET, [this](TMessage& m) {
    // The receiver posts this with a zero LParam, so the test passes. One message can stand for
    // many reports: no other is posted for new reports until the window has caught up.
    if (HIWORD(m.LParam) == 0 && receiver_) receiver_->ReceiveWaiting();
    return true;
  });
  SetMessageHandler(WM_TIMER, [this](TMessage& m) {
    // ReceiveWaiting sets this timer to continue after a slice, or to wait until the information
    // form exists.
    if (m.WParam != AlarmReceiver::kContinueTimer) return false;
    if (receiver_) receiver_->ReceiveWaiting();
    else KillTimer(Handle(), m.WParam);
    return true;
  });
  SetMessageHandler(WM_LANGUAGE_CHANGED, [this](TMessage&) {
    ApplyLanguage();
    return true;
  });
  MinimizeToTray();
}

TFmMain::~TFmMain() {
  // Goes first, before the base form is torn down: the receiver's destructor joins the thread that
  // posts to this window, then kills its timer here.
  receiver_.reset();
  PlaySoundA(nullptr, nullptr, 0);
}

void TFmMain::MinimizeToTray() { ShowWindow(Application->Handle(), SW_HIDE); }

void TFmMain::ApplyLanguage() {
  if (!Texts.Load()) return;
  if (FmAlarmInfo) FmAlarmInfo->ApplyLanguage();
  if (FmSettings) FmSettings->ApplyLanguage();
  // The receiver keeps its own copies of two texts for the reading thread and replaces them under
  // its lock.
  if (receiver_) receiver_->LoadReportTexts();
}

void TFmMain::StartReceiving() {
  // A stop keeps the receiver and its bound socket, so the port is checked and bound only when
  // none exists yet.
  if (!receiver_) {
    if (!sentova::PortAccepted(UDPPort)) {
      TellPortOutOfRange();
      return;
    }
    try {
      // The constructor reads the program folder through FmMain, which must be set by now. If it
      // throws, receiver_ stays null and the next start tries again.
      receiver_ = std::make_unique<AlarmReceiver>(UDPPort, Handle(), logFolder_);
    } catch (const std::exception& e) {
      Application->ShowException(e);
      return;
    }
  }
  receiver_->EnableReadNotice();
  MnuShowAlarmInfo->SetEnabled(true);
  MnuStart->SetCaption(stopText_);
  receiving_ = true;
}

void TFmMain::StopReceiving() {
  // This only pauses the reading thread; reports already queued for the window can still be shown.
  if (receiver_) receiver_->DisableReadNotice();
  MnuShowAlarmInfo->SetEnabled(false);
  MnuStart->SetCaption(startText_);
  ShowNormalTrayIcon();
  receiving_ = false;
}

void TFmMain::StartAlarmSignal() {
  // Alarms in a row keep the animation running and the sound looping rather
  // than starting both again: a flood would otherwise never get past the
  // sound's first moments.
  if (TrayIcon->Icons() != ImageList2 || !TrayIcon->Animate()) {
    TrayIcon->SetIcons(ImageList2);
    TrayIcon->SetAnimateInterval(50);
    TrayIcon->SetAnimate(true);
  }
  // ShowNormalTrayIcon may have restored the icon while the sound went on looping; then only the
  // animation needed starting again.
  if (alarmSignalled_) return;
  // Resolved against the program folder: the bare name would depend on the
  // current folder the program was started from.
  PlaySoundA((programFolder_ + "Alarm.wav").c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC);
  alarmSignalled_ = true;
}

void TFmMain::StopAlarmSignal() {
  if (!alarmSignalled_) return;
  TrayIcon->SetAnimate(false);
  ShowNormalTrayIcon();
  PlaySoundA(nullptr, nullptr, 0);
  alarmSignalled_ = false;
}

void TFmMain::ShowNormalTrayIcon() {
  // The receiver can ask for this after each slice of ordinary reports, so an icon that is already
  // normal is left untouched.
  if (!TrayIcon->Animate() && TrayIcon->Icons() == ImageList && TrayIcon->IconIndex() == 1) return;
  TrayIcon->SetAnimate(false);
  TrayIcon->SetIcons(ImageList);
  TrayIcon->SetIconIndex(1);
}

void TFmMain::MnuStartClick(TObject*) {
  if (receiving_) StopReceiving();
  else StartReceiving();
}

void TFmMain::MnuShowAlarmInfoClick(TObject*) {
  // Until this form exists the receiver shows nothing and looks again every 100 ms; reports wait
  // in its queue meanwhile.
  if (!FmAlarmInfo) FmAlarmInfo = new TFmAlarmInfo(Application);
  FmAlarmInfo->Show();
}

void TFmMain::MnuSetPortClick(TObject*) {
  if (!FmSettings) FmSettings = new TFmSettings(Application);
  else FmSettings->FormShow(nullptr);
  FmSettings->Show();
}

void TFmMain::MnuQuitClick(TObject*) { Close(); }
