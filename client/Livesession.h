// Live channel sessions of the video windows: login, stream open and close
// over the window's datagram socket, the player, end of stream, reconnect and
// the keep-alive of datagram streams.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "suite/messages.h"

// Login exchange on a connected socket. 1 accepted, 0 refused (errorText gets
// the refusal text, empty when the status has none), -1 the exchange failed
// or the recorder did not answer in time. A live login keeps its session byte
// and status on `window`.
int SessionLogin(SOCKET s, int type, const std::string& password, std::string& errorText, int window);
// What the box of a refused login says: the refusal text, or a fixed text
// when the recorder's status has none, so the box never stands empty.
std::string RefusalBoxText(const std::string& errorText);

int OpenWindowSession(int w, int channel, const std::string& host, int port, const std::string& password, bool live,
                      bool quiet);
bool OpenStream(int w, int channel, bool quiet);
void CloseStream(int w);
bool StartPlayer(int w, bool live);
void ClosePlayer(int w);
void CloseWindowSession(int w);
bool ReconnectWindow(int w);
void ApplyOsd(int w);

int ConnectWindow(const std::string& host, int port, const std::string& password, int channel, bool quiet);
void DisconnectWindow(int w);
int FindWindowByPlayer(int handle);

// The end-of-stream report of the player engine (reason, player handle).
void PlayEnded(int reason, int handle);

// Sends the keep-alive to every live window of that transport (1 UDP, 2 multicast).
void KeepAliveTick(int transport);
// The two keep-alive threads; they end once ProgramExiting is set.
void StartKeepAliveThreads();
