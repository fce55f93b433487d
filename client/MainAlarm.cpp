#include "client/Alarmrecord.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>

#include "client/Channelinfo.h"
#include "client/F_admin_connect.h"
#include "client/Floatbar.h"
#include "client/Lightbtn.h"
#include "client/Liverecord.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Ptzpresetbar.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "recorder/hostbook/locallog.h"
#include "recorder/records/streamfileheader.h"

namespace {

void Lamp(int w, TColor c) {
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(c);
}

// Window w's alarm timer stops; nothing for no window.
void StopTimer(int w) {
  if (TWallWindow* x = Wall().Window(w); x && x->alarmTimer) x->alarmTimer->SetEnabled(false);
}

// Window w's alarm timer runs for the alarm's time `ms` from now.
void StartTimer(int w, unsigned ms) {
  if (TWallWindow* x = Wall().Window(w); x && x->alarmTimer) {
    x->alarmTimer->SetInterval(ms);
    x->alarmTimer->SetEnabled(true);
  }
}

}  // namespace

void EndAlarmAtStreamEnd(int w) {
  if (!MainForm || w < 0 || w >= kWindowSlots) return;
  Wall().At(w).streamEnded = true;
  MainForm->EndAlarmRecord(w);
  Wall().At(w).streamEnded = false;
}

void AlarmConnectEnded(int w, TAlarmConnectEnd end) {
  if (MainForm) MainForm->AlarmWindowConnected(w, end);
}

void AlarmWindowBack(int w) {
  if (MainForm) MainForm->AlarmWindowReconnected(w);
}

void AlarmHoldAtStreamEnd(int w) {
  if (MainForm) MainForm->HoldAlarmAtStreamEnd(w);
}

void EndAlarmRecording(int w) {
  if (MainForm) MainForm->EndAlarmRecord(w);
}

void StopAlarmTimer(int w) {
  if (MainForm) StopTimer(w);
}

void PlayAlarmSound(bool on) {
  if (on) {
    PlaySoundA("Alarm.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  } else {
    PlaySoundA(nullptr, nullptr, 0);
  }
}

void TMainForm::BindAlarmHandlers() {
  for (int w = 0; w < kWindowSlots; ++w) {
    TTimer* timer = Wall().At(w).alarmTimer;
    if (!timer) continue;
    timer->OnTimer = [this, w](TObject*) { QueueAlarmWork(TAlarmWork{false, w}); };
  }
  alarmTimeWait_ = new TTimer(this);
  alarmTimeWait_->SetEnabled(false);
  alarmTimeWait_->SetInterval(100);
  alarmTimeWait_->SkipNested = true;
  alarmTimeWait_->OnTimer = [this](TObject*) { StartAwaitedAlarmRecordings(); };
  SetMessageHandler(WM_ALARM_INPUT, [this](TMessage& m) {
    QueueAlarmWork(TAlarmWork{true, static_cast<int>(m.WParam)});
    m.Result = 0;
    return true;
  });
}

// A connect or record error box pumps messages: a notice or timer that comes
// meanwhile waits its turn instead of running inside the one in progress.
void TMainForm::QueueAlarmWork(const TAlarmWork& work) {
  if (!work.notice) StopTimer(work.index);
  alarmWork_.push_back(work);
  if (alarmBusy_) return;
  alarmBusy_ = true;
  while (!alarmWork_.empty()) {
    const TAlarmWork next = alarmWork_.front();
    alarmWork_.pop_front();
    if (next.notice) {
      OnAlarmNotice(next.index);
    } else {
      EndAlarmRecord(next.index);
    }
  }
  alarmBusy_ = false;
}

void TMainForm::OnAlarmNotice(int input) {
  TAlarmLink link;
  if (HostBook) {
    int port = 0;
    std::string password;
    HostBook->GetChannelSettings(AdminHostName, input, &link.recordTime, &link.recordMask, &port, &password);
  }
  if (Touring && link.recordMask != 0) SuspendTour();
  for (int c = 0; c < 16; ++c) {
    if (link.recordMask & (1 << c)) {
      OnAlarmChannel(c, link.recordTime, false);
    } else if (c == input) {
      OnAlarmChannel(c, link.recordTime, true);
    }
  }
}

bool TMainForm::OnAlarmChannel(int channel, int recordTime, bool flagOnly) {
  PlayAlarmSound(true);
  const unsigned interval = recordTime > 0 ? static_cast<unsigned>(recordTime) * 1000u : 0u;
  int found = -1;
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && c->channelAsked == channel && Wall().StateOf(w) == TWallState::Live && c->hostName == AdminHostName) {
      found = w;
      break;
    }
  }
  auto arm = [interval](int w, int state) {
    GetChannelInfo(w)->alarmState = state;
    StartTimer(w, interval);
  };
  if (found >= 0) {
    // A window already under alarm keeps its timer.
    if (GetChannelInfo(found)->alarmState != kAlarmNone) return false;
    if (Touring) return true;
    if (!flagOnly) {
      // The state comes first so that the file is named an alarm recording.
      GetChannelInfo(found)->alarmState = kAlarmRecording;
      SetFocusWindow(found);
      if (Float && Float->fcRecordBtn) Float->fcRecordBtn->SetDown(true);
      ToggleRecording(found);
      arm(found, kAlarmRecording);
    } else {
      arm(found, kAlarmFlagged);
    }
    return true;
  }
  if (flagOnly || Touring) return true;
  // A window of the channel whose stream was cut and which waits to
  // reconnect records the alarm once it is back, for what is left of the
  // alarm's time.
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (!c || Wall().StateOf(w) != TWallState::Reconnecting || c->channelAsked != channel ||
        c->hostName != AdminHostName)
      continue;
    if (Wall().At(w).alarmHeld != kAlarmNone) return false;
    Wall().At(w).alarmHeld = kAlarmRecording;
    StartTimer(w, interval);
    return true;
  }
  const int idle = Wall().FirstFree(WindowCount);
  if (idle < 0) return false;
  SetFocusWindow(idle);
  const std::string password(AdminConnect->HostPassword, strnlen(AdminConnect->HostPassword, sizeof AdminConnect->HostPassword));
  // The quiet connect finishes on its worker; AlarmWindowConnected records.
  TWallWindow& opened = Wall().At(idle);
  opened.alarmConnectPending = true;
  opened.alarmTime = interval;
  if (ConnectWindow(idle, TWallCaller::Alarm, AdminConnect->HostIP, AdminConnect->HostPort, password, channel, true) !=
      0) {
    opened.alarmConnectPending = false;
    return false;
  }
  return true;
}

void TMainForm::AlarmWindowConnected(int w, TAlarmConnectEnd end) {
  TWallWindow* x = Wall().Window(w);
  if (!x || !x->alarmConnectPending) return;
  x->alarmConnectPending = false;
  // No recording will end for a window that did not open: a tour the alarm
  // suspended comes back now, unless another alarm window holds it.
  if (end == TAlarmConnectEnd::Failed) {
    ResumeTour();
    return;
  }
  // The window waits for its reconnect as a window whose stream was cut
  // does: the alarm records once it is back, for what is left of its time,
  // and gives the reconnect up when that time runs out first.
  if (end == TAlarmConnectEnd::Reconnecting) {
    x->alarmHeld = kAlarmOpened;
    StartTimer(w, x->alarmTime);
    return;
  }
  x->record.alarmState = kAlarmOpened;
  StartTimer(w, x->alarmTime);
  // The file is named by the stream's time, which the first frame brings.
  x->alarmAwaitingTime = true;
  StartAwaitedAlarmRecordings();
}

void TMainForm::StartAwaitedAlarmRecordings() {
  bool waiting = false;
  for (int w = 0; w < kWindowSlots; ++w) {
    TWallWindow& x = Wall().At(w);
    if (!x.alarmAwaitingTime) continue;
    if (!AlarmRecords(x.record.alarmState) || x.State() != TWallState::Live) {
      x.alarmAwaitingTime = false;
      continue;
    }
    if (!PlayerTimeKnown(w)) {
      waiting = true;
      continue;
    }
    x.alarmAwaitingTime = false;
    SetFocusWindow(w);
    if (Float && Float->fcRecordBtn) Float->fcRecordBtn->SetDown(true);
    ToggleRecording(w);
  }
  alarmTimeWait_->SetEnabled(waiting);
}

void TMainForm::StopAlarmRecording(int w) {
  const std::string path = RecordingPath(w);
  StopRecording(w);
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &file)) return;
  if (file.nFileSizeHigh != 0 || file.nFileSizeLow > korvex::kStreamFileHeaderSize) return;
  // The header alone: the stream brought nothing between the alarm's start
  // and its end.
  DeleteFileA(path.c_str());
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  AppendLocalLog((c ? c->hostName + " : " + c->channelName + "  " : std::string()) + ui::LoadText("IDS_ALARMREC_EMPTY"),
                 llAlarm);
}

void TMainForm::HoldAlarmAtStreamEnd(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->alarmState == kAlarmNone) return;
  // A window only flagged records nothing to carry on.
  if (!AlarmRecords(c->alarmState)) {
    EndAlarmAtStreamEnd(w);
    return;
  }
  const int state = c->alarmState;
  Wall().At(w).alarmAwaitingTime = false;
  // The state goes to 0 first, as at the alarm's end: the recording stop
  // would hand the window back here otherwise. Its timer runs on: the
  // alarm's time is not the stream's.
  c->alarmState = kAlarmNone;
  StopAlarmRecording(w);
  Wall().At(w).alarmHeld = state;
}

void TMainForm::AlarmWindowReconnected(int w) {
  TWallWindow* x = Wall().Window(w);
  if (!x || x->alarmHeld == kAlarmNone) return;
  x->record.alarmState = x->alarmHeld;
  x->alarmHeld = kAlarmNone;
  // A new file, named by the time of the first picture after the cut.
  x->alarmAwaitingTime = true;
  StartAwaitedAlarmRecordings();
}

void TMainForm::EndHeldAlarm(int w, bool told) {
  TWallWindow* x = Wall().Window(w);
  if (!x || x->alarmHeld == kAlarmNone) return;
  const int state = x->alarmHeld;
  x->alarmHeld = kAlarmNone;
  StopTimer(w);
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (told && c)
    AppendLocalLog(c->hostName + " : " + c->channelName + "  " + ui::LoadText("IDS_ALARMREC_CUT"), llAlarm);
  // A window the alarm opened is not brought back once the alarm is over.
  if (state == kAlarmOpened && Wall().ReconnectPending(w)) {
    Wall().StopReconnect(w);
    Lamp(w, clNone);
  }
  ResumeTour();
}

void TMainForm::EndAlarmRecord(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  StopTimer(w);
  Wall().At(w).alarmAwaitingTime = false;
  // The alarm's time ran out while its window waited to reconnect.
  if (c->alarmState == kAlarmNone && Wall().At(w).alarmHeld != kAlarmNone) {
    EndHeldAlarm(w, true);
    return;
  }
  // The state goes to 0 first: StopRecording and DisconnectWindow hand a
  // window under alarm back here.
  switch (c->alarmState) {
    case kAlarmNone:
      return;
    case kAlarmRecording:
      c->alarmState = kAlarmNone;
      StopAlarmRecording(w);
      if (Float) Float->Hide();
      if (FmPTZPresetBar) FmPTZPresetBar->Hide();
      Lamp(w, kLampLive);
      break;
    case kAlarmFlagged:
      c->alarmState = kAlarmNone;
      Lamp(w, kLampLive);
      break;
    case kAlarmOpened:
      c->alarmState = kAlarmNone;
      StopAlarmRecording(w);
      if (Float) Float->Hide();
      if (FmPTZPresetBar) FmPTZPresetBar->Hide();
      SetFocusWindow(w);
      if (!Wall().At(w).streamEnded) DisconnectWindow(w);
      Lamp(w, clNone);
      break;
    default:
      c->alarmState = kAlarmNone;
      break;
  }
  // A suspended tour starts again once no window is under alarm.
  ResumeTour();
}
