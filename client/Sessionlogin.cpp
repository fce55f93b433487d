/*
 * Runs the login and stream-open exchanges on a session's sockets and applies a login's outcome to
 * the program. A worker connects and logs in first, then opens the stream with the session byte
 * from that reply, gathering everything in a TSessionResult. ApplyLogin and the waiter table
 * belong to the window thread; the table has no lock. A waiter is matched by slot and attempt, so
 * the result of an older attempt finds nobody waiting.
 */
#include "client/Sessionlogin.h"

#include <ws2tcpip.h>

#include <cstring>

#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/login.h"
#include "ui/ui.h"

namespace {

struct LoginWaiter {
  uint32_t attempt = 0;
  std::function<void(TSessionResult&)> sink;
};
// One entry per slot, 0 to kTalkAttemptSlot inclusive, hence the added one.
LoginWaiter g_loginWaiter[kTalkAttemptSlot + 1];

bool ValidSlot(int slot) { return slot >= 0 && slot <= kTalkAttemptSlot; }

}  // namespace

std::shared_ptr<TSessionSocket> NewSessionSocket() {
  auto s = std::make_shared<TSessionSocket>();
  if (!s->Valid()) return nullptr;
  // 128 KB, set before the connect because TCP agrees on window scaling in its handshake. If the
  // option fails, the socket is still used with its default buffer.
  int size = 0x20000;
  setsockopt(s->Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  return s;
}

void SendStreamRequest(TUdp& udp, const proto::STREAMREQUEST& r) {
  uint8_t bytes[proto::kStreamRequestSize];
  proto::EncodeStreamRequest(r, bytes);
  udp.SendTo(bytes, sizeof bytes);
}

bool ConnectAndLogIn(TSessionResult& r, const std::string& address, int port, int type, const std::string& password) {
  if (!r.socket) r.socket = NewSessionSocket();
  if (!r.socket || !ConnectWithin(r.socket->Get(), address.c_str(), port)) return false;
  // Stays true when the login then fails, so the result tells an unreachable recorder from a
  // refused login.
  r.connected = true;
  r.login = ExchangeLogin(r.socket->Get(), type, password);
  return r.login.result == 1;
}

bool SetUpUdp(TUdp& udp, int w, const char* host, int port) {
  // Base ports lie 50 apart: window 0 starts at 19000 and window 3 at 19150.
  udp.BasePort = static_cast<uint16_t>(19000 + 50 * w);
  if (!udp.Create() || !udp.Bind()) return false;
  udp.Peer = sockaddr_in{};
  udp.Peer.sin_family = AF_INET;
  udp.Peer.sin_port = htons(static_cast<u_short>(port));
  const std::string dotted = ResolveHost(host);
  inet_pton(AF_INET, dotted.c_str(), &udp.Peer.sin_addr);
  return true;
}

// The stream-open exchange on a datagram socket: touches nothing but the
// socket, so a worker may run it. Only the recorder's own datagram counts as
// its answer; a silent recorder leaves the reply cleared once the wait is over.
bool ExchangeStreamOpen(TUdp& udp, uint8_t session, int channel, uint8_t reply[proto::kStreamReplySize]) {
  return ExchangeStreamRequest(udp, proto::MakeStreamOpen(session, static_cast<uint32_t>(channel)), reply);
}

bool ExchangeStreamRequest(TUdp& udp, const proto::STREAMREQUEST& request, uint8_t reply[proto::kStreamReplySize]) {
  SendStreamRequest(udp, request);
  // One deadline covers all rounds, so stray datagrams cannot prolong the wait.
  const RecorderDeadline deadline;
  for (;;) {
    std::memset(reply, 0, proto::kStreamReplySize);
    const int left = deadline.LeftMs();
    if (left <= 0) return false;
    const int n = udp.RecvFromWithin(reply, proto::kStreamReplySize, left);
    if (n == SOCKET_ERROR) {
      std::memset(reply, 0, proto::kStreamReplySize);
      // The datagram was larger than a stream reply, so it is dropped and the wait goes on; other
      // errors end it.
      if (WSAGetLastError() == WSAEMSGSIZE) continue;
      return false;
    }
    if (udp.From.sin_addr.s_addr == udp.Peer.sin_addr.s_addr && udp.From.sin_port == udp.Peer.sin_port) {
      // A reply shorter than its record is no reply: its missing fields would
      // read as zeros, a TCP stream among them.
      if (n < static_cast<int>(proto::kStreamReplySize)) std::memset(reply, 0, proto::kStreamReplySize);
      return true;
    }
  }
}

void OpenWorkerStream(TSessionResult& r, int w, const std::string& address, int port, int channel) {
  auto udp = std::make_unique<TUdp>();
  // Leaves the result without a datagram socket. An unanswered open, by contrast, still hands its
  // socket over with streamAnswered false.
  if (!SetUpUdp(*udp, w, address.c_str(), port)) return;
  r.streamChannel = channel;
  r.streamAnswered = ExchangeStreamOpen(*udp, r.login.session, channel, r.streamReply);
  if (!r.streamAnswered) SendStreamRequest(*udp, proto::MakeStreamClose(r.login.session, static_cast<uint32_t>(channel)));
  r.udp = std::move(udp);
}

// Only a decoded reply sets result, to 1 for accepted or 0 for refused. A failed send, a short
// read or an undecodable reply returns the defaults.
TLoginReply ExchangeLogin(SOCKET s, int type, const std::string& password) {
  TLoginReply out;
  uint8_t request[proto::kLoginRequestSize];
  proto::EncodeLoginRequest(proto::MakeLoginRequest(static_cast<uint16_t>(type), password.c_str()), request);
  if (!SendAll(s, request, sizeof request)) return out;
  uint8_t replyBytes[proto::kLoginReplySize];
  if (!RecvAllWithin(s, replyBytes, sizeof replyBytes)) return out;
  proto::LOGINREPLY reply;
  if (!proto::DecodeLoginReply(replyBytes, sizeof replyBytes, &reply)) return out;
  out.session = reply.session;
  out.status = reply.status;
  if (proto::LoginAccepted(reply)) {
    out.result = 1;
    return out;
  }
  out.result = 0;
  out.refusalId = proto::LoginRefusalText(static_cast<uint16_t>(type), reply.status);
  out.endsAdmin = proto::RefusalEndsAdminSession(static_cast<uint16_t>(type), reply.status);
  return out;
}

// A result that is neither 1 nor 0 only clears the marker; errorText is then left untouched.
void ApplyLogin(int type, int window, const TLoginReply& reply, std::string* errorText) {
  // A new login of any kind makes the kept system record stale.
  g_sysconfig.marker = 0;
  if (reply.result == 1) {
    if (type == proto::kLoginLive) {
      if (_CHANNEL_INFO* c = GetChannelInfo(window)) {
        c->loginStatus = proto::KeptLiveLoginStatus(reply.status);
        c->sessionByte = reply.session;
      }
    }
    if (type == proto::kLoginAdmin) UserLevel = reply.status;
    return;
  }
  if (reply.result == 0) {
    if (errorText) *errorText = reply.refusalId ? ui::LoadText(reply.refusalId) : std::string();
    if (reply.endsAdmin) AdminLogout();
  }
}

// Replaces whatever the slot was waiting for; the earlier sink is dropped without being called.
void WaitForLoginResult(int slot, uint32_t attempt, std::function<void(TSessionResult&)> sink) {
  if (!ValidSlot(slot)) return;
  g_loginWaiter[slot].attempt = attempt;
  g_loginWaiter[slot].sink = std::move(sink);
}

void StopWaitingForLoginResult(int slot) {
  if (!ValidSlot(slot)) return;
  g_loginWaiter[slot] = LoginWaiter{};
}

bool LoginAwaited(int slot, uint32_t attempt) {
  if (!ValidSlot(slot)) return false;
  const LoginWaiter& waiter = g_loginWaiter[slot];
  // The sink is tested too, because a cleared slot may hold the same number as attempt, namely 0.
  return waiter.attempt == attempt && waiter.sink;
}

std::function<void(TSessionResult&)> TakeLoginSink(int slot) {
  if (!ValidSlot(slot)) return nullptr;
  // Taken out and the slot cleared before the caller runs it, so a sink that registers a new wait
  // on this slot does not have it wiped afterwards.
  std::function<void(TSessionResult&)> sink = std::move(g_loginWaiter[slot].sink);
  g_loginWaiter[slot] = LoginWaiter{};
  return sink;
}
