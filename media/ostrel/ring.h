// The receiver's ring: what the recorder sends on the talk socket waits here
// for the audio pin. The receiver appends in pieces of at most 128 bytes and
// pauses while the ring is nearly full; a read waits for the threshold, then
// takes what there is, and a stopped ring still gives up its rest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/streamaccess.h"
#include "media/common/receivering.h"

namespace ostrel {

class ReceiveRing : public media::ReceiveRing, public media::StreamAccess {
public:
    static constexpr size_t kCapacity = 65536;
    static constexpr size_t kThreshold = 128;
    static constexpr size_t kPiece = 128;                          // one receive
    static constexpr size_t kPauseAbove = kCapacity - kPiece - 1;  // 65407: a piece always fits

    // A read with fewer than kThreshold bytes buffered waits wait_steps steps of step_ms.
    explicit ReceiveRing(uint32_t step_ms = 100, uint32_t wait_steps = 50)
        : media::ReceiveRing({kCapacity, kThreshold, true}, step_ms, wait_steps) {}

    size_t Read(uint8_t* dst, size_t n) override { return media::ReceiveRing::Read(dst, n); }
    // A ring cannot be repositioned.
    void Seek(uint64_t) override {}
};

}  // namespace ostrel
