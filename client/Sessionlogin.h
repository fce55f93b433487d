// The logins and stream opens of the sessions: the exchanges a worker runs on
// its sockets, what a login means on the window thread, and who waits for a
// login's result.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/Channelinfo.h"
#include "client/Sessionwork.h"
#include "client/Udpsock.h"
#include "recorder/proto/stream.h"

// Login exchange on a connected socket. Touches nothing but the socket, so a
// worker may run it.
TLoginReply ExchangeLogin(SOCKET s, int type, const std::string& password);
// On the window thread: what a login means for the program. A live login
// keeps its session byte and status on `window`; errorText gets the refusal
// text (empty when the status has none).
void ApplyLogin(int type, int window, const TLoginReply& reply, std::string* errorText);

// A new session socket, with the receive buffer a TCP stream needs; null
// when none can be had.
std::shared_ptr<TSessionSocket> NewSessionSocket();
// A worker's connect and login on its result's session socket (a new one when
// it has none); true when the recorder took the login. Touches nothing but
// the socket.
bool ConnectAndLogIn(TSessionResult& r, const std::string& address, int port, int type, const std::string& password);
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

// A stream request on a window's datagram socket, one send.
void SendStreamRequest(TUdp& udp, const proto::STREAMREQUEST& r);

// A progress box (or the talk button) waits for the login result of (slot,
// attempt); the sink runs on the window thread, only for the current attempt.
void WaitForLoginResult(int slot, uint32_t attempt, std::function<void(TSessionResult&)> sink);
void StopWaitingForLoginResult(int slot);
// Whether the slot still waits for that attempt's login result.
bool LoginAwaited(int slot, uint32_t attempt);
// The slot's waiting sink, taken: the slot waits for nothing more.
std::function<void(TSessionResult&)> TakeLoginSink(int slot);
