// What a worker hands back to the window thread, and the numbered attempts
// that decide whether it still counts.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "client/Channelinfo.h"
#include "client/Udpsock.h"
#include "suite/messages.h"

// A worker's result, posted to the main window; lParam owns a TSessionResult.
constexpr UINT WM_SESSION_RESULT = WM_PRIVATE(1);

// What a login exchange gave. Filled on any thread; applied on the window
// thread by ApplyLogin.
struct TLoginReply {
  int result = -1;  // 1 accepted, 0 refused, -1 failed or no answer in time
  uint8_t session = 0;
  uint16_t status = 0;
  const char* refusalId = nullptr;  // text id of the refusal, null when it has none
  bool endsAdmin = false;           // the refusal ends the administrator session
};

// Each connect or reconnect of a window, and each administrator login, is an
// attempt numbered per slot; a worker's result counts only while its attempt
// is the slot's latest, so a cancelled or overtaken attempt changes nothing.
constexpr int kAdminAttemptSlot = kWindowSlots;
// The talk button's session login.
constexpr int kTalkAttemptSlot = kWindowSlots + 1;
uint32_t NewAttempt(int slot);
// The slot's current attempt is given up: its result will be dropped.
void AbandonAttempt(int slot);
bool AttemptCurrent(int slot, uint32_t attempt);

// Login: a progress box's worker. Reconnect: a pending window's. Connect: a
// connect without progress box. Playback: a window's playback session with
// its file request. Search: the reply of a record search on the
// administrator session (the attempt is the search's own number). Config: the
// records a configuration dialog opens on (the attempt is the fetch's number).
enum class TSessionWork { Login, Reconnect, Connect, Playback, Search, Config };

struct TSearchReply;
struct TConfigFetch;

// What a worker hands back to the window thread. Sockets it opened come
// with it and close with it when the result is dropped.
struct TSessionResult {
  TSessionWork work = TSessionWork::Login;
  int slot = 0;
  uint32_t attempt = 0;
  bool connected = false;
  TLoginReply login;
  std::shared_ptr<TSessionSocket> socket;
  std::unique_ptr<TUdp> udp;
  uint8_t streamReply[16] = {};
  // The channel the stream open asked for, and whether any reply came; an
  // open left unanswered was closed again by the worker.
  int streamChannel = -1;
  bool streamAnswered = false;
  // Playback: the recorder took the file request.
  bool fileAccepted = false;
  // Search: what the worker read.
  std::shared_ptr<TSearchReply> search;
  // Config: what the worker read.
  std::shared_ptr<TConfigFetch> config;
};
// Posts the result to `to`; a result that cannot be posted is dropped.
void PostSessionResult(HWND to, std::unique_ptr<TSessionResult> result);
