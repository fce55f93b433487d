/*
 * Gives blocking sockets time limits for connecting and receiving, and resolves host names to IPv4
 * addresses. ConnectWithin resolves and checks the address, connects in non-blocking mode, waits
 * with select and then restores blocking mode. The receive functions share one RecorderDeadline
 * across all the pieces of a message. The platform differences are confined to the small helpers
 * at the top.
 */
#include "recorder/net/netwait.h"

#include "base/seam.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#endif

namespace {

constexpr int kDefaultWaitMs = 8000;

#ifdef _WIN32
// Winsock ignores select's first argument; the other systems need the highest descriptor plus one.
int SelectWidth(NetSocket) { return 0; }
bool SetNonBlocking(NetSocket s, bool on) {
  u_long v = on ? 1 : 0;
  return ioctlsocket(s, FIONBIO, &v) == 0;
}
bool ConnectPending() { return WSAGetLastError() == WSAEWOULDBLOCK; }
using OptLen = int;
constexpr int kSendFlags = 0;
#else
int SelectWidth(NetSocket s) { return s + 1; }
bool SetNonBlocking(NetSocket s, bool on) {
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(s, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}
bool ConnectPending() { return errno == EINPROGRESS; }
using OptLen = socklen_t;
// Without this flag, sending to a connection the peer has closed would raise SIGPIPE, which ends
// the process by default.
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// 1500 ms becomes 1 s and 500000 microseconds.
timeval Timeval(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

}  // namespace

int RecorderWaitMsFrom(const char* text) { return static_cast<int>(base::SeamValueFrom(text, kDefaultWaitMs)); }

int RecorderWaitMs() {
  // The environment is read once, at the first call; later changes to the variable have no effect.
  static const int ms = RecorderWaitMsFrom(std::getenv("KX_RECORDER_WAIT_MS"));
  return ms;
}

bool ReadableWithin(NetSocket s, int ms) {
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(s, &rd);
  timeval tv = Timeval(ms);
  // A connection closed by the peer also counts as readable; the recv that follows then returns 0.
  return select(SelectWidth(s), &rd, nullptr, nullptr, &tv) == 1;
}

bool ConnectWithin(NetSocket s, const char* host, int port, int ms) {
  const std::string dotted = ResolveHost(host ? host : "");
  if (!IsRecorderAddress(dotted)) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, dotted.c_str(), &a.sin_addr);
  if (!SetNonBlocking(s, true)) return false;
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && ConnectPending()) {
    fd_set wr, ex;
    FD_ZERO(&wr);
    FD_ZERO(&ex);
    FD_SET(s, &wr);
    // Winsock reports a failed connect in the exception set, so watching it ends the wait early
    // instead of at the timeout.
    FD_SET(s, &ex);
    timeval tv = Timeval(ms);
    if (select(SelectWidth(s), nullptr, &wr, &ex, &tv) >= 1 && FD_ISSET(s, &wr)) {
      int err = 0;
      OptLen len = sizeof err;
      // Elsewhere a failed connect makes the socket writable too, so only SO_ERROR tells success
      // from failure.
      ok = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
    }
  }
  // Blocking mode returns on success and failure alike; SendAll depends on it, as it takes a send
  // that would block for an error.
  SetNonBlocking(s, false);
  return ok;
}

// send may take only part of the data, so the loop goes on from the first unsent byte.
bool SendAll(NetSocket s, const uint8_t* p, int n) {
  while (n > 0) {
    const int r = static_cast<int>(send(s, reinterpret_cast<const char*>(p), n, kSendFlags));
    if (r <= 0) return false;
    p += r;
    n -= r;
  }
  return true;
}

RecorderDeadline::RecorderDeadline(int ms)
    : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0)) {}

int RecorderDeadline::LeftMs() const {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool RecvAllWithin(NetSocket s, uint8_t* p, int n, int ms) { return RecvAllBy(s, p, n, RecorderDeadline(ms)); }

bool RecvAllBy(NetSocket s, uint8_t* p, int n, const RecorderDeadline& deadline) {
  while (n > 0) {
    // The time left is worked out anew for each piece, so a peer sending single bytes cannot
    // extend the total wait.
    const int left = deadline.LeftMs();
    if (left <= 0 || !ReadableWithin(s, left)) return false;
    const int r = static_cast<int>(recv(s, reinterpret_cast<char*>(p), n, 0));
    if (r <= 0) return false;
    p += r;
    n -= r;
  }
  return true;
}

std::string ResolveHost(const std::string& host) {
  // A host beginning with a digit is returned as it is, without a lookup; ConnectWithin then has
  // IsRecorderAddress check its form.
  if (!host.empty() && host[0] >= '0' && host[0] <= '9') return host;
  std::string out = kUnresolvedHost;
  if (host.empty()) return out;
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text)) out = text;
  }
  if (found) freeaddrinfo(found);
  return out;
}

bool IsRecorderAddress(const std::string& dotted) {
  // Connecting to the unspecified address reaches this machine on some
  // systems: a name that did not resolve must never find a local recorder.
  in_addr a;
  return inet_pton(AF_INET, dotted.c_str(), &a) == 1 && a.s_addr != htonl(INADDR_ANY);
}
