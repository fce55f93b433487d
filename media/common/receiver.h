// A receiver thread: moves a recorder's stream from a socket the caller owns
// into a ring. It waits for the socket with select, so a stop is seen within
// one poll and the thread is joined rather than killed. A closed TCP peer or
// a receive error stops the ring, and so may a long silence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <thread>

#include "media/common/receivering.h"
#include "media/common/sockio.h"

namespace media {

struct ReceiverRules {
    size_t read_size;  // bytes asked for by one receive
    bool datagram;     // a UDP socket: an empty datagram ends nothing
    size_t pause_at;   // the receiver waits while this much is buffered
    // A poll that brings nothing sets the ring waiting, and idle_polls such
    // polls in a row stop it (0: a silence never does).
    bool note_quiet;
    uint32_t idle_polls;
};

class Receiver {
public:
    Receiver(ReceiveRing& ring, SocketHandle s, const ReceiverRules& rules, uint32_t poll_ms);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    void Start();
    // Stops the ring and joins the thread (within about one poll).
    void Stop();

private:
    void Run();

    ReceiveRing& ring_;
    SocketHandle socket_;
    const ReceiverRules rules_;
    uint32_t poll_ms_;
    std::thread thread_;
};

}  // namespace media
