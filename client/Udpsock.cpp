/*
 * Wraps two Winsock datagram sockets, one for talking to a peer and one for receiving a multicast
 * group. Both are used in the order create, bind, transfer, and Create closes a socket still held,
 * so an object can be opened again. Peer must be filled in before SendTo. Joined records a group
 * membership, so that Close gives it up before the socket goes.
 */
#include "client/Udpsock.h"

#include <ws2tcpip.h>

#include <cstring>

#include "recorder/net/netwait.h"

namespace {

// Multicast on this machine's loopback only reaches members and senders that
// name the loopback interface.
in_addr MulticastInterface() {
  in_addr a{};
  a.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

bool TUdp::Create() {
  Close();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  return socket_ != INVALID_SOCKET;
}

bool TUdp::Bind() {
  if (socket_ == INVALID_SOCKET) return false;
  // BasePort keeps its value whichever port was free, so the port in use has to be asked of the
  // socket.
  for (int i = 0; i < 50; ++i) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<u_short>(BasePort + i));
    if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  }
  return false;
}

int TUdp::SendTo(const void* buf, int len) {
  return sendto(socket_, static_cast<const char*>(buf), len, 0, reinterpret_cast<const sockaddr*>(&Peer), sizeof Peer);
}

int TUdp::RecvFrom(void* buf, int len) {
  // recvfrom writes the address length back, so it is set afresh for each call; From then holds
  // the latest sender.
  int fromLen = sizeof From;
  return recvfrom(socket_, static_cast<char*>(buf), len, 0, reinterpret_cast<sockaddr*>(&From), &fromLen);
}

int TUdp::RecvFromWithin(void* buf, int len, int ms) {
  if (socket_ == INVALID_SOCKET || !ReadableWithin(socket_, ms)) return SOCKET_ERROR;
  return RecvFrom(buf, len);
}

void TUdp::Close() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
}

bool TMultiCasting::Create() {
  Close();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) return false;
  BOOL on = TRUE;
  // This has to come before bind to count; it lets several sockets on one machine share the
  // group's port.
  setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  return true;
}

bool TMultiCasting::BindPort(uint16_t port) {
  Port = port;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  return bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool TMultiCasting::JoinGroup(const char* group) {
  if (!group) return false;
  std::memset(Group, 0, sizeof Group);
  // Copies at most 19 characters, so the zero from memset ends the string; a dotted IPv4 address
  // needs 15 at most.
  std::strncpy(Group, group, sizeof Group - 1);
  ip_mreq m{};
  if (inet_pton(AF_INET, Group, &m.imr_multiaddr) != 1) return false;
  m.imr_interface = MulticastInterface();
  in_addr itf = MulticastInterface();
  setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&itf), sizeof itf);
  if (setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m) != 0)
    return false;
  Joined = 1;
  return true;
}

bool TMultiCasting::LeaveGroup() {
  if (!Joined) return true;
  ip_mreq m{};
  // The drop must name the same group and interface as the join, so Group has to stay unchanged
  // while Joined is set.
  inet_pton(AF_INET, Group, &m.imr_multiaddr);
  m.imr_interface = MulticastInterface();
  if (setsockopt(socket_, IPPROTO_IP, IP_DROP_MEMBERSHIP, reinterpret_cast<const char*>(&m), sizeof m) != 0)
    return false;
  Joined = 0;
  return true;
}

void TMultiCasting::Close() {
  if (Joined) LeaveGroup();
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
}
