// The receiver's ring: bytes from the recorder's socket wait here for the
// source filter. A read waits for the threshold and gives nothing when it
// does not come or the ring has stopped: a stream that ends is over.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/framereader.h"
#include "media/common/receivering.h"

namespace zentha {

class ReceiveRing : public media::ReceiveRing, public media::ByteSource {
public:
    static constexpr size_t kCapacity = 131072;
    static constexpr size_t kThreshold = 1024;     // the reader waits for this much
    static constexpr size_t kHighWater = 122880;   // the receiver pauses at this much

    // The reader waits for kThreshold bytes in wait_steps steps of step_ms.
    explicit ReceiveRing(uint32_t step_ms = 100, uint32_t wait_steps = 600)
        : media::ReceiveRing({kCapacity, kThreshold, false}, step_ms, wait_steps) {}

    size_t Read(uint8_t* dst, size_t n) override { return media::ReceiveRing::Read(dst, n); }
};

}  // namespace zentha
