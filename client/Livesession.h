// Live channel sessions of the video windows: login, stream open and close
// over the window's datagram socket, the player, end of stream, reconnect and
// the keep-alive of datagram streams (client/Keepalive.h).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/Channelinfo.h"
#include "client/Wall.h"
#include "recorder/proto/stream.h"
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

// Login exchange on a connected socket. Touches nothing but the socket, so a
// worker may run it.
TLoginReply ExchangeLogin(SOCKET s, int type, const std::string& password);
// On the window thread: what a login means for the program. A live login
// keeps its session byte and status on `window`; errorText gets the refusal
// text (empty when the status has none).
void ApplyLogin(int type, int window, const TLoginReply& reply, std::string* errorText);

// What the box of a refused login says: the refusal text, or a fixed text
// when the recorder's status has none, so the box never stands empty.
std::string RefusalBoxText(const std::string& errorText);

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
// administrator session (the attempt is the search's own number).
enum class TSessionWork { Login, Reconnect, Connect, Playback, Search };

struct TSearchReply;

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
};
// A new session socket, with the receive buffer a TCP stream needs; null
// when none can be had.
std::shared_ptr<TSessionSocket> NewSessionSocket();
// A worker's connect and login on its result's session socket (a new one when
// it has none); true when the recorder took the login. Touches nothing but
// the socket.
bool ConnectAndLogIn(TSessionResult& r, const std::string& address, int port, int type, const std::string& password);
// Posts the result to `to`; a result that cannot be posted is dropped.
void PostSessionResult(HWND to, std::unique_ptr<TSessionResult> result);
// The main window's handler of WM_SESSION_RESULT.
void SessionResultArrived(LPARAM lParam);
// A progress box waits for the login result of (slot, attempt); the sink runs
// on the window thread, only for the current attempt.
// Window w's datagram socket set up on `udp`: bound in w's port range and
// aimed at the recorder (a dotted address or a host name). Any thread.
bool SetUpUdp(TUdp& udp, int w, const char* host, int port);
// Sends the stream open and waits for the recorder's reply; a silent
// recorder leaves the reply cleared. False when no reply came at all.
// Touches nothing but the socket.
bool ExchangeStreamOpen(TUdp& udp, uint8_t session, int channel, uint8_t reply[16]);
// The same for any request that the recorder answers with a stream reply
// (the frame view's open with its channel mask).
bool ExchangeStreamRequest(TUdp& udp, const proto::STREAMREQUEST& request, uint8_t reply[16]);
// A worker's stream open for window w after its login: the datagram socket,
// the open and its reply, kept on the result. An open left unanswered is
// closed at once: only its reply may have been lost, and the recorder would
// then stream to nobody.
void OpenWorkerStream(TSessionResult& r, int w, const std::string& address, int port, int channel);

void WaitForLoginResult(int slot, uint32_t attempt, std::function<void(TSessionResult&)> sink);
void StopWaitingForLoginResult(int slot);
// The live login of window w through the progress box: 0 logged in (the
// worker's stream, if it opened one, waits for ConnectWindow), 1 refused or
// cancelled, 2 no connection.
int OpenWindowSession(int w, uint32_t attempt, int channel, const std::string& host, int port,
                      const std::string& password);
// Starts window w's playback session on a worker: connect, login and the
// request for the file `fileTag`. The result goes to PlaybackSessionArrived;
// 0 when the window is not free for it.
uint32_t BeginPlaybackSession(int w, const std::string& host, int port, const std::string& password,
                              uint32_t fileTag);
// What a worker's login means for window w, boxes included: 0 logged in,
// 1 refused, 2 no connection.
int ApplyWindowLogin(int w, int type, const TSessionResult& r);
// "IDM_M122" for window w: a recorder sends the other video standard. While
// the window's box waits for the operator, no second one comes.
void OtherStandardBox(int w);
void CloseStream(int w);
bool StartPlayer(int w, bool live);
void ClosePlayer(int w);
void CloseWindowSession(int w);
// Starts a reconnect of an idle window on a worker; true when the window is
// not idle (nothing to do). The result is applied when it comes back.
bool ReconnectWindow(int w);
void ApplyOsd(int w);

// Connects window w for caller, when the wall's gate gives it the window.
// With the progress box 0 means live; a quiet connect runs on a worker and 0
// means it was started.
int ConnectWindow(int w, TWallCaller caller, const std::string& host, int port, const std::string& password,
                  int channel, bool quiet);
void DisconnectWindow(int w);
int FindWindowByPlayer(int handle);

// The end-of-stream report of the player engine (reason, player handle).
void PlayEnded(int reason, int handle);
