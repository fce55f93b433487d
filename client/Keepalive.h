// The keep-alives of the wall's datagram streams. One thread owns the list of
// windows whose live stream wants them and sends each window's keep-alive at
// its transport's pace (a unicast stream every 5 s, KX_KEEPALIVE_MS shortens
// it; a multicast one every 5 min). The window thread adds a window once its
// live player runs and removes it before the window's stream close or its
// sockets' close: once Remove returns, no keep-alive of that window goes out,
// however near the close the thread's turn fell.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

struct TKeepAliveTarget {
  SOCKET socket = INVALID_SOCKET;  // the window's datagram socket
  sockaddr_in peer = {};           // the recorder's stream port
  uint8_t session = 0;
  uint32_t channel = 0;
  uint8_t transport = 0;  // proto::kTransportUdp or proto::kTransportMulticast
};

// Starts the thread for the wall's first `windowCount` windows; it ends once
// `exiting` is set.
void StartKeepAlives(int windowCount, const std::atomic<bool>& exiting);
void AddKeepAlive(int w, const TKeepAliveTarget& target);
void RemoveKeepAlive(int w);
