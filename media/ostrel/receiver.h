// The receiver thread of a receiver-mode player: moves what the recorder
// sends on a socket the caller owns into the ring, a piece at a time. A
// closed peer or a receive error stops the ring; a silence does not.
#pragma once
#include <cstdint>

#include "media/common/receiver.h"
#include "media/ostrel/ring.h"
#include "media/ostrel/sockio.h"

namespace ostrel {

class Receiver : public media::Receiver {
public:
    Receiver(ReceiveRing& ring, SocketHandle s, uint32_t poll_ms = 100)
        : media::Receiver(ring, s, {ReceiveRing::kPiece, false, ReceiveRing::kPauseAbove + 1, false, 0}, poll_ms) {}
};

// How a receiver-mode open waits for the stream to begin: checks every
// step_ms, at most `checks` times, for the status to become non-zero.
// True only when it became kFlowing.
inline bool WaitForStreamStart(ReceiveRing& ring, uint32_t step_ms = 100, uint32_t checks = 31) {
    for (uint32_t i = 0; i < checks; ++i) {
        const int status = ring.WaitForStatus(step_ms);
        if (status == ReceiveRing::kFlowing) return true;
        if (status == ReceiveRing::kStopped) return false;
    }
    return false;
}

}  // namespace ostrel
