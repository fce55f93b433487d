/*
 * Gives each window to one connecting caller at a time, keeping the attempt number and caller per
 * window. Take starts a connect, and Done or GiveUp ends it. What the window shows is read from
 * its channel record and a pending reconnect from MainForm, so neither is stored twice.
 */
#include "client/Wallgate.h"

#include "client/Livesession.h"
#include "client/Main.h"

namespace {

bool Valid(int w) { return w >= 0 && w < kWindowSlots; }

bool ShowsNothing(int w) {
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  return c && (c->state == kWindowIdle || c->state == kWindowPlaybackEnded);
}

}  // namespace

TWallGate& WallGate() {
  static TWallGate gate;
  return gate;
}

bool TWallGate::Connecting(int w) const { return Valid(w) && caller_[w] != TWallCaller::None; }

TWallCaller TWallGate::Caller(int w) const { return Valid(w) ? caller_[w] : TWallCaller::None; }

// Before MainForm exists nothing counts as pending, so Take refuses the Reconnect caller then.
bool TWallGate::ReconnectPending(int w) const { return Valid(w) && MainForm && MainForm->ReconnectPending[w]; }

bool TWallGate::Free(int w) const {
  const _CHANNEL_INFO* c = Valid(w) ? GetChannelInfo(w) : nullptr;
  return c && c->state == kWindowIdle && !Connecting(w) && !ReconnectPending(w);
}

int TWallGate::FirstFree(int count) const {
  for (int w = 0; w < count && w < kWindowSlots; ++w)
    if (Free(w)) return w;
  return -1;
}

uint32_t TWallGate::Take(int w, TWallCaller caller) {
  // A window whose playback ended passes here, while Free accepts only kWindowIdle.
  if (!Valid(w) || caller == TWallCaller::None || !ShowsNothing(w)) return 0;
  // The operator's own connect of the window ends its reconnect.
  if (caller == TWallCaller::Dialog && (ReconnectPending(w) || caller_[w] == TWallCaller::Reconnect)) StopReconnect(w);
  // Follows StopReconnect, which clears a reconnect's caller; a connect of any other caller still
  // refuses.
  if (Connecting(w)) return 0;
  if (caller == TWallCaller::Reconnect ? !ReconnectPending(w) : ReconnectPending(w)) return 0;
  attempt_[w] = NewAttempt(w);
  caller_[w] = caller;
  return attempt_[w];
}

bool TWallGate::Current(int w, uint32_t attempt) const {
  return Valid(w) && attempt != 0 && attempt_[w] == attempt && AttemptCurrent(w, attempt);
}

uint32_t TWallGate::Attempt(int w) const { return Connecting(w) ? attempt_[w] : 0; }

void TWallGate::Done(int w, uint32_t attempt) {
  if (!Current(w, attempt)) return;
  // attempt_ is kept, so the number may remain current; GiveUp does nothing for it from now on.
  caller_[w] = TWallCaller::None;
}

void TWallGate::GiveUp(int w, uint32_t attempt) {
  if (!Current(w, attempt) || !Connecting(w)) return;
  caller_[w] = TWallCaller::None;
  attempt_[w] = 0;
  AbandonAttempt(w);
}

void TWallGate::GiveUpAll(TWallCaller caller) {
  for (int w = 0; w < kWindowSlots; ++w)
    if (caller_[w] == caller) GiveUp(w, attempt_[w]);
}

void TWallGate::StopReconnect(int w) {
  if (!Valid(w)) return;
  if (caller_[w] == TWallCaller::Reconnect) GiveUp(w, attempt_[w]);
  if (MainForm) MainForm->ReconnectDone(w);
}
