/*
 * Bounds connects and replies on blocking sockets by waiting in select before an operation could
 * block. ConnectWithin switches the socket to non-blocking just for the connect; the send and
 * receive loops then carry on until all bytes are through.
 */
#include "client/Netwait.h"

#include <ws2tcpip.h>

#include <cstdlib>

int RecorderWaitMs() {
  // Evaluated once, then kept for the run. "250" gives 250, while "250ms", "0" and "600001" all
  // fall back to 8000.
  static const int ms = [] {
    const char* v = std::getenv("KX_RECORDER_WAIT_MS");
    char* end = nullptr;
    const long n = v ? std::strtol(v, &end, 10) : 0;
    return v && *v && *end == 0 && n > 0 && n <= 600000 ? static_cast<int>(n) : 8000;
  }();
  return ms;
}

bool ReadableWithin(SOCKET s, int ms) {
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(s, &rd);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return select(0, &rd, nullptr, nullptr, &tv) == 1;
}

bool ConnectWithin(SOCKET s, const char* dotted, int port, int ms) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  if (inet_pton(AF_INET, dotted, &a.sin_addr) != 1) return false;
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return false;
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set wr, ex;
    FD_ZERO(&wr);
    FD_ZERO(&ex);
    FD_SET(s, &wr);
    FD_SET(s, &ex);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // Winsock reports a failed connect in the exception set, so only a writable socket goes on to
    // the SO_ERROR check.
    if (select(0, nullptr, &wr, &ex, &tv) == 1 && FD_ISSET(s, &wr)) {
      int err = 0;
      int len = sizeof err;
      ok = getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0;
    }
  }
  u_long blocking = 0;
  ioctlsocket(s, FIONBIO, &blocking);
  return ok;
}

bool SendAll(SOCKET s, const uint8_t* p, int n) {
  while (n > 0) {
    int r = send(s, reinterpret_cast<const char*>(p), n, 0);
    if (r <= 0) return false;
    p += r;
    n -= r;
  }
  return true;
}

bool RecvAllWithin(SOCKET s, uint8_t* p, int n, int ms) {
  // One deadline covers all n bytes: if the first piece takes 3000 of 8000 ms, 5000 remain. The
  // unsigned subtraction stays right when the tick count wraps.
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  while (n > 0) {
    const int left = static_cast<int>(end - GetTickCount());
    if (left <= 0 || !ReadableWithin(s, left)) return false;
    int r = recv(s, reinterpret_cast<char*>(p), n, 0);
    if (r <= 0) return false;
    p += r;
    n -= r;
  }
  return true;
}
