// The receiver thread: moves the recorder's stream from a socket the caller
// owns into the ring, a TCP stream in pieces or a UDP socket a datagram at a
// time. Besides a closed TCP peer or a receive error, a long silence stops
// the ring.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/receiver.h"
#include "media/zentha/receivering.h"

namespace zentha {

using media::SocketHandle;

class Receiver : public media::Receiver {
public:
    static constexpr size_t kStreamRead = 1024;     // bytes per TCP receive
    static constexpr size_t kDatagramRead = 65536;  // one UDP datagram

    // datagram: s is a UDP socket, else a connected TCP one. The ring stops
    // after idle_polls polls of poll_ms in a row brought nothing.
    Receiver(ReceiveRing& ring, SocketHandle s, bool datagram, uint32_t poll_ms = 100, uint32_t idle_polls = 601)
        : media::Receiver(ring, s,
                          {datagram ? kDatagramRead : kStreamRead, datagram, ReceiveRing::kHighWater, true,
                           idle_polls},
                          poll_ms) {}
};

}  // namespace zentha
