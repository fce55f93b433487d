/*
 * Holds what each wall window is doing and decides which caller may connect it. A connect begins
 * with Take, which hands out an attempt number, and ends with Done or GiveUp; Current tells
 * whether a worker's result still belongs to the window. The record's state, the pending reconnect
 * and the connect's caller are kept separately, and State merges them into one answer. Nothing
 * here locks, so the calls belong on the main window's thread.
 */
#include "client/Wall.h"

#include "client/Sessionwork.h"
#include "client/Shell.h"
#include "outside/yarrow/yarrow.h"
#include "ui/imagebtn.h"

TWallWindow::TWallWindow() = default;
TWallWindow::~TWallWindow() = default;

TWallState TWallWindow::State() const {
  // The record is asked first, so a window whose player has opened already reads Live while its
  // caller is still set, before Done clears it.
  switch (record.state) {
    case kWindowLive:
      return TWallState::Live;
    case kWindowPlayback:
      return TWallState::Playback;
    case kWindowPaused:
      return TWallState::Paused;
    case kWindowPlaybackEnded:
      return TWallState::PlaybackEnded;
    default:
      break;
  }
  if (reconnectPending || caller == TWallCaller::Reconnect) return TWallState::Reconnecting;
  if (caller != TWallCaller::None) return TWallState::Connecting;
  return TWallState::Idle;
}

TWall& Wall() {
  static TWall wall;
  return wall;
}

bool Recording(int w) { return w >= 0 && w < kWindowSlots && Wall().At(w).recordFile != nullptr; }

_CHANNEL_INFO* GetChannelInfo(int w) {
  TWallWindow* x = Wall().Window(w);
  return x ? &x->record : nullptr;
}

void InitChannelTable() {
  for (int w = 0; w < kWindowSlots; ++w) {
    // Only the record is reset here: the window's attempt, caller and pending reconnect stay as
    // they are.
    _CHANNEL_INFO& c = *GetChannelInfo(w);
    c.session.reset();
    Wall().PlayerClosed(w);
    c.speed = 0;
    c.mute = 0;
    c.audio = 1;
    c.playerHandle = -1;
    c.mode = kModeNone;
    c.loginStatus = kLoginNoCamera;
    c.hostName.clear();
    c.channelName.clear();
    c.alarmState = kAlarmNone;
  }
}

void SetFocusWindow(int w) {
  if (w < 0 || w >= kWindowSlots || w == FocusWindow) return;
  FocusWindow = w;
  const _CHANNEL_INFO& c = *GetChannelInfo(w);
  if (c.playerHandle >= 0) YarrowerSendCommand(c.playerHandle, 10, TalkRunning() ? -10000 : 0);
}

void SelectWindow(int w) {
  TfcImageBtn* old = GetChannelButton(FocusWindow);
  // Without a button for the focused window nothing happens, and the focus does not move either.
  if (!old) return;
  old->SetDown(false);
  SetFocusWindow(w);
  if (TfcImageBtn* now = GetChannelButton(w)) now->SetDown(true);
}


TWallWindow* TWall::Window(int w) { return w >= 0 && w < kWindowSlots ? &windows_[w] : nullptr; }

const TWallWindow* TWall::Window(int w) const { return w >= 0 && w < kWindowSlots ? &windows_[w] : nullptr; }

TWallState TWall::StateOf(int w) const {
  const TWallWindow* x = Window(w);
  return x ? x->State() : TWallState::Idle;
}

bool TWall::ConnectUnderWay(int w) const {
  const TWallWindow* x = Window(w);
  return x && x->caller != TWallCaller::None;
}

bool TWall::ReconnectPending(int w) const {
  const TWallWindow* x = Window(w);
  return x && x->reconnectPending;
}

bool TWall::Free(int w) const { return Window(w) && StateOf(w) == TWallState::Idle; }

int TWall::FirstFree(int count) const {
  for (int w = 0; w < count && w < kWindowSlots; ++w)
    if (Free(w)) return w;
  return -1;
}

uint32_t TWall::Take(int w, TWallCaller caller) {
  TWallWindow* x = Window(w);
  // ShowsNothing also admits PlaybackEnded, so such a window can be taken although Free says no.
  if (!x || caller == TWallCaller::None || !ShowsNothing(x->State())) return 0;
  // The operator's own connect of the window ends its reconnect.
  if (caller == TWallCaller::Dialog && (x->reconnectPending || x->caller == TWallCaller::Reconnect)) StopReconnect(w);
  // Tested after StopReconnect, whose GiveUp clears a reconnect's caller; any other connect under
  // way still refuses the window.
  if (ConnectUnderWay(w)) return 0;
  // The reconnect timer needs the pending flag set, every other caller needs it clear. The flag is
  // read again here, after StopReconnect.
  if (caller == TWallCaller::Reconnect ? !x->reconnectPending : x->reconnectPending) return 0;
  x->attempt = NewAttempt(w);
  x->caller = caller;
  return x->attempt;
}

bool TWall::Current(int w, uint32_t attempt) const {
  const TWallWindow* x = Window(w);
  // 0 is what Take returns on refusal and what GiveUp leaves in the window, so it must not match.
  return x && attempt != 0 && x->attempt == attempt && AttemptCurrent(w, attempt);
}

uint32_t TWall::Attempt(int w) const { return ConnectUnderWay(w) ? windows_[w].attempt : 0; }

void TWall::Done(int w, uint32_t attempt) {
  if (!Current(w, attempt)) return;
  // The number stays, so Current can still accept it after Done; only GiveUp sets it to 0.
  windows_[w].caller = TWallCaller::None;
}

void TWall::GiveUp(int w, uint32_t attempt) {
  // After Done the caller is None, so a late GiveUp does not abandon an attempt whose result was
  // applied.
  if (!Current(w, attempt) || !ConnectUnderWay(w)) return;
  windows_[w].caller = TWallCaller::None;
  windows_[w].attempt = 0;
  AbandonAttempt(w);
}

void TWall::GiveUpAll(TWallCaller caller) {
  // For None this does nothing, since GiveUp returns when no connect is under way.
  for (int w = 0; w < kWindowSlots; ++w)
    if (windows_[w].caller == caller) GiveUp(w, windows_[w].attempt);
}

void TWall::StopReconnect(int w) {
  TWallWindow* x = Window(w);
  if (!x) return;
  // The attempt goes first, so its result is already refused when the reconnect is reported done.
  if (x->caller == TWallCaller::Reconnect) GiveUp(w, x->attempt);
  WindowReconnectDone(w);
}

bool TWall::BeginReconnect(int w) {
  TWallWindow* x = Window(w);
  if (!x || x->reconnectPending) return false;
  x->reconnectPending = true;
  return true;
}

bool TWall::EndReconnect(int w) {
  TWallWindow* x = Window(w);
  if (!x || !x->reconnectPending) return false;
  x->reconnectPending = false;
  return true;
}

void TWall::SetRecordState(int w, int state) {
  if (TWallWindow* x = Window(w)) x->record.state = state;
}

void TWall::PlayerOpened(int w, bool live) { SetRecordState(w, live ? kWindowLive : kWindowPlayback); }

void TWall::PlaybackResumed(int w) { SetRecordState(w, kWindowPlayback); }

void TWall::PlaybackPaused(int w) { SetRecordState(w, kWindowPaused); }

void TWall::PlaybackSessionEnded(int w) { SetRecordState(w, kWindowPlaybackEnded); }

void TWall::PlayerClosed(int w) { SetRecordState(w, kWindowIdle); }
