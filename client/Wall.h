// The video wall: one TWallWindow per window, and TWall, which owns the nine.
//
// A window's whole state is a field of its TWallWindow: the stored record the
// player and the sessions use (_CHANNEL_INFO, reached through GetChannelInfo),
// the connect under way and whose it is, a pending reconnect or playback, its
// playback list, its recording file and its alarm. Every caller that wants a
// window (the connect dialog, the reconnect timer, a mailbox open, an e-map
// marker, a tour step, an alarm, a playback login) asks TWall, and every
// worker's result is applied only while its attempt is the window's current
// one. All of it runs on the main window's thread; workers hand their results
// back through WM_SESSION_RESULT (client/Livesession.h).
//
// What a window is doing is one TWallState, which every part of the program
// asks TWall for (StateOf). One window's way through it, connect to close:
//   Idle -> Connecting     a caller takes it: TWall::Take (ConnectWindow,
//                          client/Livesession.cpp), until its result is applied
//                          (ConnectArrived) or its box is cancelled (GiveUp).
//   Connecting -> Live     the stream's player opens: StartPlayer, PlayerOpened.
//   Live -> Reconnecting   the stream is lost (PlayEnded): ClosePlayer's
//                          PlayerClosed, then BeginReconnect
//                          (TMainForm::ReconnectStarted, client/MainView.cpp).
//   Reconnecting -> Live   the reconnect timer (TMainForm::TmReconnectTimer)
//                          takes it (ReconnectWindow); its worker's result
//                          (ReconnectArrived) opens the player and ends the
//                          reconnect (TMainForm::ReconnectDone, EndReconnect).
//   Live -> Idle           DisconnectWindow: ClosePlayer's PlayerClosed.
//   Reconnecting -> Idle   the operator or the alarm stops it: StopReconnect.
//   Idle -> Connecting -> Playback <-> Paused, -> PlaybackEnded -> Idle
//                          a remote playback (BeginPlaybackSession, then
//                          client/Remoteplay.cpp to StopPlayback).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "client/Channelinfo.h"

class TTimer;
struct TSessionResult;
namespace korvex {
struct PLAYNODE;
}

// Who started a window's connect. Only that caller's Cancel or stop ends it.
enum class TWallCaller { None, Dialog, Reconnect, Mailbox, Map, Tour, Alarm, Playback };

// What a window is doing (its way through the states is above); TWall::StateOf
// answers it for every caller.
enum class TWallState { Idle, Connecting, Reconnecting, Live, Playback, Paused, PlaybackEnded };

// Nothing is open on the window (no stream, no playback), though a connect or
// a reconnect may be under way.
inline bool Unopened(TWallState s) {
  return s == TWallState::Idle || s == TWallState::Connecting || s == TWallState::Reconnecting;
}
// The window holds a remote playback: playing, paused, or its file's session ended.
inline bool InPlayback(TWallState s) {
  return s == TWallState::Playback || s == TWallState::Paused || s == TWallState::PlaybackEnded;
}
// The window shows nothing: nothing is open, or a playback's session ended.
inline bool ShowsNothing(TWallState s) { return Unopened(s) || s == TWallState::PlaybackEnded; }

// A quiet connect's target, kept for its worker's result.
struct TQuietConnect {
  std::string host, password;
  int port = 0, channel = 0;
};

// A playback session under way on a worker: its attempt, the node it asks
// for and what follows when the recorder takes none.
struct TPendingPlay {
  uint32_t attempt = 0;
  korvex::PLAYNODE* node = nullptr;
  bool stopWhenNothing = false;
};

class TWallWindow {
 public:
  TWallWindow();
  ~TWallWindow();
  TWallWindow(const TWallWindow&) = delete;
  TWallWindow& operator=(const TWallWindow&) = delete;

  // What the window is doing, from its record's state (what its player
  // shows), its pending reconnect and the caller of its connect. A reconnect's
  // attempt runs only while its reconnect is pending, and no other caller
  // takes a window whose reconnect is pending.
  TWallState State() const;

  // The stored record. Its state is written only through TWall's transitions.
  _CHANNEL_INFO record;

  // The connect under way: its attempt and caller (0 and None when none is).
  uint32_t attempt = 0;
  TWallCaller caller = TWallCaller::None;
  // The stream lost, the window waits for the reconnect timer (TWall's
  // BeginReconnect and EndReconnect write it).
  bool reconnectPending = false;
  // The stream a progress box's worker opened with the login, until the
  // connect takes it.
  std::unique_ptr<TSessionResult> opened;
  // What a quiet connect's worker does not bring back.
  TQuietConnect quiet;
  // The window a tour step opened (or is opening).
  bool tourClaimed = false;

  // Remote playback: a play asked while the list is shown, the session under
  // way and the generation of the window's list (counts its releases: a node
  // kept across a box is used only while its list is still the same).
  bool playPending = false;
  TPendingPlay pendingPlay;
  uint32_t listGeneration = 0;
  // The window's list of files (released with FreePlayList) and the node
  // being played; null when the window has none.
  korvex::PLAYNODE* playList = nullptr;
  korvex::PLAYNODE* playing = nullptr;
  // The playback slider's position last set, by the play time or by the
  // operator: the slider follows the play time while it stays between this
  // and the position the play time gives.
  int lastSetPosition = 0;
  // The "other video standard" box is up for this window: reconnects and
  // playbacks that come back meanwhile show no second one.
  bool standardBoxShown = false;

  // The recording file and its path while the window records.
  HANDLE recordFile = nullptr;
  std::string recordPath;
  // The player's serial of that recording: a cut notice of an earlier one is
  // not taken for it.
  uint32_t recordSerial = 0;

  // The alarm state of a window whose alarm recording waits for its
  // reconnect; kAlarmNone for none.
  int alarmHeld = kAlarmNone;
  // The alarm ends because the stream ended: the window is closed by that.
  bool streamEnded = false;
  // The timer that ends the window's alarm (the main form's AlarmTime1..9,
  // which owns it; null before the form made it).
  TTimer* alarmTimer = nullptr;
  // An alarm's quiet connect of the window is under way; the alarm's time
  // (ms) starts the window's timer once it is live.
  bool alarmConnectPending = false;
  unsigned alarmTime = 0;
  // The window's alarm recording waits for the stream's first time, which
  // names its file.
  bool alarmAwaitingTime = false;
};

class TWall {
 public:
  // Window w, null outside the nine.
  TWallWindow* Window(int w);
  const TWallWindow* Window(int w) const;
  // Window w of the nine (0..8).
  TWallWindow& At(int w) { return windows_[w]; }

  // What window w is doing; Idle outside the nine.
  TWallState StateOf(int w) const;
  // Idle, no connect under way and no reconnect pending: any caller may take it.
  bool Free(int w) const;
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

  // The window waits for the reconnect timer (between BeginReconnect and
  // EndReconnect), whatever else it does meanwhile.
  bool ReconnectPending(int w) const;
  // The window's stream was lost and it waits for the reconnect timer: false
  // when it already did (or there is no window w).
  bool BeginReconnect(int w);
  // Its reconnect is over (live again, or given up): false when it had none.
  bool EndReconnect(int w);
  // The operator stops the window's reconnect, pending or under way.
  void StopReconnect(int w);

  // What the window's player shows, kept as the stored record's state, which
  // changes only through these.
  // The player opened for the live stream, or for a playback's file.
  void PlayerOpened(int w, bool live);
  // The playback's file plays on (after a pause or a step), or is paused.
  void PlaybackResumed(int w);
  void PlaybackPaused(int w);
  // The playback's session with the recorder ended; the window keeps its list.
  void PlaybackSessionEnded(int w);
  // The player is closed: the window shows nothing.
  void PlayerClosed(int w);

 private:
  // A caller's connect is under way (its attempt not yet done or given up).
  bool ConnectUnderWay(int w) const;
  void SetRecordState(int w, int state);

  TWallWindow windows_[kWindowSlots];
};

TWall& Wall();

// Window w's stored record; null for no window.
_CHANNEL_INFO* GetChannelInfo(int w);
// Every window's record as at the start: idle, no player, no names.
void InitChannelTable();
// Window w takes the focus (its player the sound, unless a talk runs);
// SelectWindow also moves the channel buttons' pressed look to it.
void SetFocusWindow(int w);
void SelectWindow(int w);
// True while window w records (client/Liverecord.h).
bool Recording(int w);

// Holds window w's attempt until the scope ends, then marks it done.
class TWallAttemptScope {
 public:
  TWallAttemptScope(int w, uint32_t attempt) : w_(w), attempt_(attempt) {}
  ~TWallAttemptScope() { Wall().Done(w_, attempt_); }
  TWallAttemptScope(const TWallAttemptScope&) = delete;
  TWallAttemptScope& operator=(const TWallAttemptScope&) = delete;

 private:
  int w_;
  uint32_t attempt_;
};
