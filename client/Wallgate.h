// The one owner of each wall window's connection lifecycle. Every caller that
// wants a window (the connect dialog, the reconnect timer, a mailbox open, an
// e-map marker, a tour step, an alarm, a playback login) asks here, and every
// worker's result is applied only while its attempt is the window's current
// one. The state number a window keeps in _CHANNEL_INFO stays what it shows;
// that a connect is under way, and whose it is, is kept here.
#pragma once
#include <cstdint>

#include "client/Channelinfo.h"

// Who started a window's connect. Only that caller's Cancel or stop ends it.
enum class TWallCaller { None, Dialog, Reconnect, Mailbox, Map, Tour, Alarm, Playback };

class TWallGate {
 public:
  // Idle, no connect under way and no reconnect pending: any caller may take it.
  bool Free(int w) const;
  bool Connecting(int w) const;
  // The caller of the connect under way, None when there is none.
  TWallCaller Caller(int w) const;
  // The first free window of the first `count`; -1 when none is.
  int FirstFree(int count) const;

  // Window w taken for caller's connect: the attempt's number, 0 when the
  // window cannot be had. The operator's connect dialog stops a reconnect
  // pending on the window; the reconnect timer takes only its own windows.
  uint32_t Take(int w, TWallCaller caller);
  bool Current(int w, uint32_t attempt) const;
  // The attempt of the connect under way, 0 when there is none.
  uint32_t Attempt(int w) const;
  // The attempt's result has been applied (live, or failed with its box):
  // the window is no longer being connected.
  void Done(int w, uint32_t attempt);
  // The attempt is given up by its owner; its result will be dropped. An
  // attempt no longer current (another's since) is left alone.
  void GiveUp(int w, uint32_t attempt);
  // Every attempt of that caller is given up.
  void GiveUpAll(TWallCaller caller);

  bool ReconnectPending(int w) const;
  // The operator stops the window's reconnect, pending or under way.
  void StopReconnect(int w);

 private:
  uint32_t attempt_[kWindowSlots] = {};
  TWallCaller caller_[kWindowSlots] = {};
};

TWallGate& WallGate();

// Holds window w's attempt until the scope ends, then marks it done.
class TWallAttemptScope {
 public:
  TWallAttemptScope(int w, uint32_t attempt) : w_(w), attempt_(attempt) {}
  ~TWallAttemptScope() { WallGate().Done(w_, attempt_); }
  TWallAttemptScope(const TWallAttemptScope&) = delete;
  TWallAttemptScope& operator=(const TWallAttemptScope&) = delete;

 private:
  int w_;
  uint32_t attempt_;
};
