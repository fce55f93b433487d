/*
 * Records the channels linked to an alarm input, in a window that already shows the channel or in
 * a free one connected for it. Notices from WM_ALARM_INPUT and expiries of the AlarmTime timers
 * pass through one queue, so their handlers run one after another. A window's alarmState tells how
 * to end its alarm: 1 records in a window that was live before, 2 only flags it, 3 was opened for
 * the alarm. A state 3 window first connects under alarmPending_, then waits under
 * alarmAwaitingTime_ until its stream time is known, and starts recording after that.
 */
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

namespace {

const TColor kLightLive = 0x008000;

void Lamp(int w, TColor c) {
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(c);
}

}  // namespace

void PlayAlarmSound(bool on) {
  if (on) {
    // SND_NODEFAULT keeps Windows from playing its default sound when the file is not found.
    PlaySoundA("Alarm.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  } else {
    PlaySoundA(nullptr, nullptr, 0);
  }
}

void TMainForm::BindAlarmHandlers() {
  for (int w = 0; w < kWindowSlots; ++w) {
    if (!AlarmTime[w]) continue;
    AlarmTime[w]->OnTimer = [this, w](TObject*) { QueueAlarmWork(TAlarmWork{false, w}); };
  }
  alarmTimeWait_ = new TTimer(this);
  alarmTimeWait_->SetEnabled(false);
  // Polls for the stream time of windows in alarmAwaitingTime_; it stays off until
  // StartAwaitedAlarmRecordings finds one still waiting.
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
  // Stopped as soon as its expiry is queued, so that the timer cannot queue a second end for the
  // window while the first waits its turn.
  if (!work.notice && work.index >= 0 && work.index < kWindowSlots && AlarmTime[work.index])
    AlarmTime[work.index]->SetEnabled(false);
  alarmWork_.push_back(work);
  // A nested call only leaves its entry here: the outer call's loop tests the queue again after
  // each item and picks it up.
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

// Bit c of the mask stands for channel c, counted from 0. With input 1 and mask 5 (bits 0 and 2),
// channels 0 and 2 record and channel 1 is only flagged. Without a host book the mask stays 0, so
// just the input's own channel is flagged.
void TMainForm::OnAlarmNotice(int input) {
  TAlarmLink link;
  if (HostBook) {
    int port = 0;
    std::string password;
    HostBook->GetChannelSettings(AdminHostName, input, &link.recordTime, &link.recordMask, &port, &password);
  }
  // Comes before the loop because OnAlarmChannel starts nothing while Touring is set.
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
    // The host name counts too: the same channel number on another recorder is a different
    // picture.
    if (c && c->channelAsked == channel && c->state == kWindowLive && c->hostName == AdminHostName) {
      found = w;
      break;
    }
  }
  auto arm = [this, interval](int w, int state) {
    GetChannelInfo(w)->alarmState = state;
    AlarmTime[w]->SetInterval(interval);
    AlarmTime[w]->SetEnabled(true);
  };
  if (found >= 0) {
    // A window already under alarm keeps its timer.
    if (GetChannelInfo(found)->alarmState != 0) return false;
    if (Touring) return true;
    if (!flagOnly) {
      // The state comes first so that the file is named an alarm recording.
      GetChannelInfo(found)->alarmState = 1;
      SetFocusWindow(found);
      if (Float && Float->fcRecordBtn) Float->fcRecordBtn->SetDown(true);
      ToggleRecording(found);
      arm(found, 1);
    } else {
      arm(found, 2);
    }
    return true;
  }
  // A flag needs a window that already shows the channel; none is opened for it.
  if (flagOnly || Touring) return true;
  const int idle = WallGate().FirstFree(WindowCount);
  if (idle < 0) return false;
  SetFocusWindow(idle);
  const std::string password(AdminConnect->HostPassword, strnlen(AdminConnect->HostPassword, sizeof AdminConnect->HostPassword));
  // The quiet connect finishes on its worker; AlarmWindowConnected records.
  alarmPending_[idle] = true;
  alarmInterval_[idle] = interval;
  if (ConnectWindow(idle, TWallCaller::Alarm, AdminConnect->HostIP, AdminConnect->HostPort, password, channel, true) !=
      0) {
    alarmPending_[idle] = false;
    return false;
  }
  return true;
}

// The flag is cleared by the first report, so a second one for the same connect does nothing. The
// alarm time runs from here, which means the wait for the stream time is part of it.
void TMainForm::AlarmWindowConnected(int w, bool connected) {
  if (w < 0 || w >= kWindowSlots || !alarmPending_[w]) return;
  alarmPending_[w] = false;
  if (!connected) return;
  GetChannelInfo(w)->alarmState = 3;
  AlarmTime[w]->SetInterval(alarmInterval_[w]);
  AlarmTime[w]->SetEnabled(true);
  // The file is named by the stream's time, which the first frame brings.
  alarmAwaitingTime_[w] = true;
  StartAwaitedAlarmRecordings();
}

void TMainForm::StartAwaitedAlarmRecordings() {
  bool waiting = false;
  for (int w = 0; w < kWindowSlots; ++w) {
    if (!alarmAwaitingTime_[w]) continue;
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (!c || c->alarmState != 3 || c->state != kWindowLive) {
      alarmAwaitingTime_[w] = false;
      continue;
    }
    if (!PlayerTimeKnown(w)) {
      waiting = true;
      continue;
    }
    // Cleared before the toggle, so that a later pass cannot toggle the same window again.
    alarmAwaitingTime_[w] = false;
    SetFocusWindow(w);
    if (Float && Float->fcRecordBtn) Float->fcRecordBtn->SetDown(true);
    ToggleRecording(w);
  }
  alarmTimeWait_->SetEnabled(waiting);
}

void TMainForm::EndAlarmRecord(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  if (AlarmTime[w]) AlarmTime[w]->SetEnabled(false);
  alarmAwaitingTime_[w] = false;
  // The state goes to 0 first: StopRecording and DisconnectWindow hand a
  // window under alarm back here.
  switch (c->alarmState) {
    // Ends the call back from StopRecording or DisconnectWindow, and a queued expiry whose alarm
    // is already over.
    case 0:
      return;
    case 1:
      c->alarmState = 0;
      StopRecording(w);
      if (Float) Float->Hide();
      if (FmPTZPresetBar) FmPTZPresetBar->Hide();
      Lamp(w, kLightLive);
      break;
    case 2:
      c->alarmState = 0;
      Lamp(w, kLightLive);
      break;
    // This window was opened for the alarm, so it is also disconnected and its lamp cleared; cases
    // 1 and 2 leave a live window with the live colour.
    case 3:
      c->alarmState = 0;
      StopRecording(w);
      if (Float) Float->Hide();
      if (FmPTZPresetBar) FmPTZPresetBar->Hide();
      SetFocusWindow(w);
      DisconnectWindow(w);
      Lamp(w, clNone);
      break;
    default:
      c->alarmState = 0;
      break;
  }
  // A suspended tour starts again once no window is under alarm.
  ResumeTour();
}
