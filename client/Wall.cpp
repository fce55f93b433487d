#include "client/Wall.h"

#include "client/Livesession.h"
#include "client/Main.h"

TWallWindow::TWallWindow() = default;
TWallWindow::~TWallWindow() = default;

TWallState TWallWindow::State() const {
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

namespace {

bool ShowsNothing(const TWallWindow& w) {
  return w.record.state == kWindowIdle || w.record.state == kWindowPlaybackEnded;
}

}  // namespace

TWall& Wall() {
  static TWall wall;
  return wall;
}

TWallWindow* TWall::Window(int w) { return w >= 0 && w < kWindowSlots ? &windows_[w] : nullptr; }

const TWallWindow* TWall::Window(int w) const { return w >= 0 && w < kWindowSlots ? &windows_[w] : nullptr; }

bool TWall::Connecting(int w) const {
  const TWallWindow* x = Window(w);
  return x && x->caller != TWallCaller::None;
}

TWallCaller TWall::Caller(int w) const {
  const TWallWindow* x = Window(w);
  return x ? x->caller : TWallCaller::None;
}

bool TWall::ReconnectPending(int w) const {
  const TWallWindow* x = Window(w);
  return x && x->reconnectPending;
}

bool TWall::Free(int w) const {
  const TWallWindow* x = Window(w);
  return x && x->record.state == kWindowIdle && !Connecting(w) && !ReconnectPending(w);
}

int TWall::FirstFree(int count) const {
  for (int w = 0; w < count && w < kWindowSlots; ++w)
    if (Free(w)) return w;
  return -1;
}

uint32_t TWall::Take(int w, TWallCaller caller) {
  TWallWindow* x = Window(w);
  if (!x || caller == TWallCaller::None || !ShowsNothing(*x)) return 0;
  // The operator's own connect of the window ends its reconnect.
  if (caller == TWallCaller::Dialog && (x->reconnectPending || x->caller == TWallCaller::Reconnect)) StopReconnect(w);
  if (Connecting(w)) return 0;
  if (caller == TWallCaller::Reconnect ? !x->reconnectPending : x->reconnectPending) return 0;
  x->attempt = NewAttempt(w);
  x->caller = caller;
  return x->attempt;
}

bool TWall::Current(int w, uint32_t attempt) const {
  const TWallWindow* x = Window(w);
  return x && attempt != 0 && x->attempt == attempt && AttemptCurrent(w, attempt);
}

uint32_t TWall::Attempt(int w) const { return Connecting(w) ? windows_[w].attempt : 0; }

void TWall::Done(int w, uint32_t attempt) {
  if (!Current(w, attempt)) return;
  windows_[w].caller = TWallCaller::None;
}

void TWall::GiveUp(int w, uint32_t attempt) {
  if (!Current(w, attempt) || !Connecting(w)) return;
  windows_[w].caller = TWallCaller::None;
  windows_[w].attempt = 0;
  AbandonAttempt(w);
}

void TWall::GiveUpAll(TWallCaller caller) {
  for (int w = 0; w < kWindowSlots; ++w)
    if (windows_[w].caller == caller) GiveUp(w, windows_[w].attempt);
}

void TWall::StopReconnect(int w) {
  TWallWindow* x = Window(w);
  if (!x) return;
  if (x->caller == TWallCaller::Reconnect) GiveUp(w, x->attempt);
  if (MainForm) MainForm->ReconnectDone(w);
}
