// A video window's datagram sockets: the control socket TUdp (stream open,
// close, keep-alive, camera control, and a UDP stream's data) and the
// multicast receive socket TMultiCasting.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

class TUdp {
 public:
  TUdp() = default;
  ~TUdp() { Close(); }
  TUdp(const TUdp&) = delete;
  TUdp& operator=(const TUdp&) = delete;

  bool Create();
  // Binds to the first free port of base .. base + 49.
  bool Bind();
  int SendTo(const void* buf, int len);
  int RecvFrom(void* buf, int len);
  // As RecvFrom, but gives up after ms with SOCKET_ERROR.
  int RecvFromWithin(void* buf, int len, int ms);
  void Close();
  // Takes over other's socket, ports and addresses; other is left closed.
  void Take(TUdp& other);

  SOCKET Socket() const { return socket_; }
  uint16_t BasePort = 19000;
  sockaddr_in Peer{};
  sockaddr_in From{};

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

class TMultiCasting {
 public:
  TMultiCasting() = default;
  ~TMultiCasting() { Close(); }
  TMultiCasting(const TMultiCasting&) = delete;
  TMultiCasting& operator=(const TMultiCasting&) = delete;

  bool Create();
  bool BindPort(uint16_t port);
  bool JoinGroup(const char* group);
  bool LeaveGroup();
  void Close();

  SOCKET Socket() const { return socket_; }
  char Group[20] = {};
  uint16_t Port = 0;
  int Joined = 0;

 private:
  SOCKET socket_ = INVALID_SOCKET;
};
