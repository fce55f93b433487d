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
#include "client/Sessionlogin.h"
#include "client/Sessionwork.h"
#include "client/Wall.h"
#include "recorder/proto/stream.h"
#include "suite/messages.h"

// What the box of a refused login says: the refusal text, or a fixed text
// when the recorder's status has none, so the box never stands empty.
std::string RefusalBoxText(const std::string& errorText);

// The main window's handler of WM_SESSION_RESULT: the one place where the
// result of an attempt given up or overtaken is dropped.
void SessionResultArrived(LPARAM lParam);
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
// Every window of the layout that shows something takes the overlay settings again.
void RefreshAllOsd();
// Closes every session and player and releases the engine.
void ShutdownPlayers();

// Connects window w for caller, when the wall's gate gives it the window.
// With the progress box 0 means live; a quiet connect runs on a worker and 0
// means it was started.
int ConnectWindow(int w, TWallCaller caller, const std::string& host, int port, const std::string& password,
                  int channel, bool quiet);
void DisconnectWindow(int w);
int FindWindowByPlayer(int handle);

// The end-of-stream report of the player engine (reason, player handle).
void PlayEnded(int reason, int handle);

// The remote playback's part in the sessions (client/Remoteplay.h), set by
// the main window at its start: the result of a playback session the
// window's list still asks for, and the end of a playback window's stream
// (true when the playback handled it).
struct TPlaybackHooks {
  std::function<void(TSessionResult& r)> sessionArrived;
  std::function<bool(int w, int reason)> streamEnded;
};
void SetPlaybackHooks(TPlaybackHooks hooks);
