// The main window's buttons, clock, indicator lights, launchers and texts.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>

#include "client/Mailbox.h"
#include "client/Down.h"
#include "client/F_admin_connect.h"
#include "client/F_host_set.h"
#include "client/F_monitor_connect.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Fullscreen.h"
#include "client/Livesession.h"
#include "client/Lightbtn.h"
#include "client/Localsyslog.h"
#include "client/Main.h"
#include "client/Wall.h"
#include "client/Mapsetting.h"
#include "client/Mapview.h"
#include "client/Motionarea.h"
#include "outside/yarrow/yarrow.h"
#include "ui/dialogs.h"

namespace {

// Answers the main window's buttons, menus and timers. A mouse press on the video panel chooses
// the window and, on the right button, sets up the menu from the window's state; the connect and
// disconnect handlers then act on FocusWindow. Two timers refresh the clock and blink the lamps. A
// third drives reconnects: ReconnectStarted counts a window in and turns the timer on, the timer
// tries the pending windows, and ReconnectDone counts them out until none is left and the timer
// stops.
std::string IdText(const char* id) { return ui::LoadText(id); }

// In the order of SYSTEMTIME's wDayOfWeek, where Sunday is 0; the handlers index it directly.
const char* const kWeekdayIds[] = {"IDS_SUNDAY",   "IDS_MONDAY", "IDS_TUESDAY", "IDS_WEDNESDAY",
                                   "IDS_THURSDAY", "IDS_FRIDAY", "IDS_SATURDAY"};

}  // namespace

// LayoutButton counts the layouts from 1: one, four, six, nine. It isn't interchangeable with
// SplitMode, whose saved value StopTour reads as 1 for four, 2 for six and 3 for nine.
void TMainForm::SingleBtnClick(TObject*) {
  SetLayoutOne();
  LayoutButton = 1;
}

void TMainForm::Split4BtnClick(TObject*) {
  SetLayoutFour();
  LayoutButton = 2;
}

void TMainForm::Split6BtnClick(TObject*) {
  SetLayoutSix();
  LayoutButton = 3;
}

void TMainForm::Split9BtnClick(TObject*) {
  SetLayoutNine();
  LayoutButton = 4;
}

// Shows one window alone and moves the sound to it. The button's Tag is the window's index,
// counted from 0. StartTour also calls this, with the first channel button, for a tour of one
// picture.
void TMainForm::ChannelBtnClick(TObject* Sender) {
  auto* btn = dynamic_cast<TComponent*>(Sender);
  if (!btn) return;
  const int w = static_cast<int>(btn->Tag);
  SingleBtn->SetDown(true);
  YarrowerSetSplitMode(w, 0);
  LayoutButton = 1;
  // The layout has changed by now, but the players are left alone during a talk, for which
  // StartTalking has muted the focus window.
  if (Talking) return;
  for (int i = 0; i < kWindowSlots; ++i) {
    const _CHANNEL_INFO* c = GetChannelInfo(i);
    if (i != w && c->playerHandle >= 0) YarrowerSendCommand(c->playerHandle, 10, -10000);
  }
  const _CHANNEL_INFO* own = GetChannelInfo(w);
  if (own && own->playerHandle >= 0) YarrowerSendCommand(own->playerHandle, 10, 0);
}

// Every button selects the window under the player's focus, and only the right one goes on to the
// menu. The menu items are shared by all windows, so they are set anew from this window's state
// before each popup.
void TMainForm::PanelMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  const int w = YarrowerGetFocus(0);
  if (w < 0 || w >= kWindowSlots) return;
  SelectWindow(w);
  SetFocusWindow(w);
  if (Button != mbRight) return;

  const _CHANNEL_INFO* c = GetChannelInfo(w);
  const TWallState state = Wall().StateOf(w);
  bool show = false;
  // A reconnect gives way to the operator: its window offers a connect, and
  // a disconnect that stops it. Any other caller's connect keeps the window busy.
  if (Unopened(state)) {
    // An idle window offers only Connect, a reconnecting one both items, and a connecting one
    // neither.
    Connect->SetEnabled(state != TWallState::Connecting);
    Disconnect->SetEnabled(state == TWallState::Reconnecting);
    // Without an administrator login the playback items keep the state they had.
    if (AdminConnected) {
      StartPlayBack->SetEnabled(state == TWallState::Idle);
      StopPlayBack->SetEnabled(false);
    }
    // A running or held tour owns the windows, so no menu opens for them.
    show = !Touring && !TourSuspended;
  } else if (c->IsLive() && !FullScreenOn) {
    Connect->SetEnabled(false);
    Disconnect->SetEnabled(true);
    StartPlayBack->SetEnabled(false);
    StopPlayBack->SetEnabled(false);
    show = !Touring && !TourSuspended;
  } else if (c->IsPlayback() && !FullScreenOn) {
    Connect->SetEnabled(false);
    Disconnect->SetEnabled(false);
    StartPlayBack->SetEnabled(false);
    StopPlayBack->SetEnabled(true);
    show = true;
  }
  if (!show) return;
  // The mouse position is relative to the panel, while the popup takes screen coordinates.
  TPoint p = PnlVideoParent->ClientToScreen(TPoint(X, Y));
  MonitorPopMenu->PopupComponent = PnlVideoParent;
  MonitorPopMenu->Popup(p.X, p.Y);
}

void TMainForm::LocalConfigBtnClick(TObject*) {
  TPoint p = ClientToScreen(TPoint(LocalConfigBtn->Left(), LocalConfigBtn->Top()));
  LocalConfigMenu->PopupComponent = LocalConfigBtn;
  LocalConfigMenu->Popup(p.X, p.Y);
}

// Looks for the file in the folder of the running program, not the current directory; textId names
// the message shown when it isn't there.
void TMainForm::StartProgram(const char* file, const char* textId) {
  std::string path = ui::ExtractFilePath(Application->ExeName()) + file;
  if (!ui::FileExists(path)) {
    ui::ShowBoxById(ui::BoxKind::Error, textId);
    return;
  }
  ShellExecuteA(Handle(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TMainForm::BrenvikBtnClick(TObject*) { StartProgram("Brenvik.exe", "IDM_M84"); }

void TMainForm::KestrumBtnClick(TObject*) { StartProgram("Dorrak.exe", "IDM_M85"); }

void TMainForm::fcImageDblClick(TObject*) { Application->Minimize(); }

void TMainForm::TimeCountTimer(TObject*) {
  // Nothing is lost by skipping ticks: the time is read afresh, so the first tick after full
  // screen shows the right one.
  if (FullScreenOn) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  timeLabel->SetCaption(buf);
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  dateLabel->SetCaption(buf);
  weekLabel->SetCaption(IdText(kWeekdayIds[now.wDayOfWeek % 7]));
}

// Lamps blink because each tick reads the present colour and swaps it, so the timer's interval
// sets the blinking rate.
void TMainForm::LightTimerTimer(TObject*) {
  if (FullScreenOn) return;
  if (Touring) {
    // StartTour passes this count to TourTotalIntervalMs, so a resumed tour gets only the time it
    // has left.
    ++TourTicks;
    StatusPanel->Hide();
  } else if (AdminConnected) {
    StatusPanel->SetVisible(UserLevel >= 3);
  }
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) {
    TLightBtn* light = GetLightButton(w);
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (!light || !c) continue;
    const TColor now = light->LampColor();
    // Only windows without an alarm blink for the tour; otherwise this swap and the alarm's below
    // would both act in one tick.
    if ((Touring || TourSuspended) && c->alarmState == kAlarmNone && Wall().StateOf(w) == TWallState::Live)
      light->SetLampColor(now == clNone ? kLampTour : clNone);
    // A dark or live lamp takes the recording colour, the next tick turns it dark, and so on while
    // the alarm records.
    if (AlarmRecords(c->alarmState)) {
      if (now == clNone || now == kLampLive) light->SetLampColor(kLampRecording);
      else if (now == kLampRecording) light->SetLampColor(clNone);
    } else if (c->alarmState == kAlarmFlagged) {
      if (now == clNone || now == kLampLive) light->SetLampColor(kLampAlarm);
      else if (now == kLampAlarm) light->SetLampColor(clNone);
    }
  }
}

void TMainForm::LocalSetClick(TObject*) {
  auto* form = new THostSetForm(this);
  form->ShowModal();
  Free(form);
}

void TMainForm::LocalLogClick(TObject*) {
  auto* form = new TLocalLogForm(this);
  form->ShowModal();
  Free(form);
}

void TMainForm::MapSetClick(TObject*) {
  auto* form = new TFormMapSetting(this);
  form->ShowModal();
  Free(form);
}

// Keeps to one map view: made when there is none, restored when minimized, otherwise brought to
// the front. Sender is unused, and ReopenMapView passes null.
void TMainForm::MapConnectBtnClick(TObject*) {
  if (!MapView) {
    MapView = new TFormMapView(this);
    MapView->Show();
  } else if (MapView->WindowState() == wsMinimized) {
    MapView->SetWindowState(wsNormal);
  } else {
    MapView->BringToFront();
  }
}

// The form isn't modal; once made it is kept in NetBackupForm and shown again by later clicks.
void TMainForm::NetBackupBtnClick(TObject*) {
  if (!AdminConnected) return;
  if (!NetBackupForm) NetBackupForm = new TFormDown(this);
  NetBackupForm->Show();
}

// The texts that follow the state: the login button's hint and today's weekday.
void TMainForm::ApplyStateTexts() {
  RemoteConnectBtn->SetHint(IdText(AdminConnected ? "ID_MAIN_REMOTECONNECT_BH2" : "ID_MAIN_REMOTECONNECT_BH1"));
  SYSTEMTIME now;
  GetLocalTime(&now);
  weekLabel->SetCaption(IdText(kWeekdayIds[now.wDayOfWeek % 7]));
  Repaint();
  // Some of these may not exist yet or have no window, hence both tests before the repaint.
  TForm* forms[] = {MonitorConnect, AdminConnect, Float, MotionAreaSet, SearchCondition};
  for (TForm* f : forms) {
    if (f && f->HandleAllocated()) f->Repaint();
  }
}

void TMainForm::ConnectClick(TObject*) {
  // The window chosen through its menu, whatever takes the focus while the dialog is up.
  const int w = FocusWindow;
  // Windows count from 0 in the code and from 1 on screen: window 2 is shown as 3.
  MonitorConnect->SetCaption(IdText("IDS_MAIN_SELECT") + std::to_string(w + 1) + IdText("IDS_MAIN_VIDEO_NUM"));
  MonitorConnect->CB_host->SetEnabled(true);
  MonitorConnect->CB_channels->SetEnabled(true);
  if (MonitorConnect->ShowModal() != mrOk) return;
  // Another caller may have taken the window while the dialog was up.
  const TWallState state = Wall().StateOf(w);
  // A reconnecting window is accepted as well as an idle one, since a reconnect gives way to the
  // operator.
  if (!Wall().Window(w) || (state != TWallState::Idle && state != TWallState::Reconnecting)) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M79");
    return;
  }
  ConnectWindow(w, TWallCaller::Dialog, MonitorConnect->HostIP, MonitorConnect->HostPort, MonitorConnect->HostPassword,
                MonitorConnect->ChannelNumber, false);
}

void TMainForm::DisconnectClick(TObject*) {
  // A window the mailbox opened under a key leaves the mailbox's index.
  const int key = FindKeyByWindow(FocusWindow);
  // Done before either way out below, so the key goes even when only a reconnect is stopped.
  if (key > 0) RemoveKey(key);
  // A window waiting to reconnect holds nothing but its reconnect.
  if (Wall().Window(FocusWindow) && Unopened(Wall().StateOf(FocusWindow))) {
    Wall().StopReconnect(FocusWindow);
    return;
  }
  DisconnectWindow(FocusWindow);
}

void TMainForm::TmReconnectTimer(TObject*) {
  // A reconnect may show boxes, and the timer ticks on inside them.
  if (reconnecting_) return;
  reconnecting_ = true;
  // The loop moves the focus to each window it tries; the operator's choice is put back at the
  // end.
  SavedFocusWindow = FocusWindow;
  // A window still idle gets a reconnect on a worker (unless one is under
  // way); it is done when its result has been applied.
  for (int w = 0; w < WindowCount && w < kWindowSlots && !Touring; ++w) {
    if (!Wall().ReconnectPending(w)) continue;
    SetFocusWindow(w);
    // False leaves the window pending, and a later tick tries it again.
    if (!ReconnectWindow(w)) continue;
    ReconnectDone(w);
    // ReconnectDone has lowered the count; at zero no later window can be waiting.
    if (ReconnectCount < 1) break;
  }
  SelectWindow(SavedFocusWindow);
  reconnecting_ = false;
}

void TMainForm::ReconnectStarted(int w) {
  // Counted only when the wall accepts the reconnect. ReconnectDone has the matching test, which
  // keeps the count in step: with two windows waiting it goes 2, 1, 0, and the timer stops at 0.
  if (!Wall().BeginReconnect(w)) return;
  ++ReconnectCount;
  TmReconnect->SetEnabled(true);
  ShowReconnecting(w);
}

void TMainForm::ReconnectDone(int w) {
  if (!Wall().EndReconnect(w)) return;
  if (--ReconnectCount < 1) TmReconnect->SetEnabled(false);
  // Has to follow EndReconnect, as the hint is built from the window's state at this moment.
  ShowReconnecting(w);
  // The reconnect was given up, or the window taken by another connect: an
  // alarm that waited for it is over.
  EndHeldAlarm(w, false);
}

// Rebuilds the button's hint from the wall's state, so it serves both the start and the end of a
// reconnect.
void TMainForm::ShowReconnecting(int w) {
  if (w < 0 || w >= kWindowSlots || !ChannelBtn[w]) return;
  const std::string name = IdText("ID_MAIN_WINDOW") + std::to_string(w + 1);
  const bool reconnecting = Wall().StateOf(w) == TWallState::Reconnecting;
  ChannelBtn[w]->SetHint(reconnecting ? name + ": " + IdText("ID_MAIN_RECONNECTING") : name);
}
