// The few socket operations the engines' receivers and data sources need, on
// a socket the caller owns: every wait is bounded, so a silent peer never
// holds a thread.
#pragma once
#include <cstddef>
#include <cstdint>

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace media {

#ifdef _WIN32
using SocketHandle = SOCKET;
#else
using SocketHandle = int;
#endif

// 1: readable, 0: nothing within ms, -1: error or a socket select cannot take.
int WaitReadable(SocketHandle s, uint32_t ms);
// Sends all n bytes; false on an error.
bool SendAll(SocketHandle s, const uint8_t* p, size_t n);
// Receives exactly n bytes, waiting at most ms for each piece; false when the
// peer closed, failed or stayed silent that long.
bool RecvExact(SocketHandle s, uint8_t* p, size_t n, uint32_t ms);
// One receive of up to n bytes: the count, 0 when the peer closed, -1 on error.
long RecvSome(SocketHandle s, uint8_t* p, size_t n);

}  // namespace media
