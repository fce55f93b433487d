// The receiver's ring: bytes from the recorder's socket wait here for the
// source filter. The receiver appends, the reader takes from the front; the
// status tells the opening side whether the stream has begun.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/common/framereader.h"

namespace zentha {

class ReceiveRing : public media::ByteSource {
public:
    static constexpr size_t kCapacity = 131072;
    static constexpr size_t kThreshold = 1024;     // the reader waits for this much
    static constexpr size_t kHighWater = 122880;   // the receiver pauses at this much

    enum Status { kStopped = -1, kWaiting = 0, kFlowing = 1 };

    // The reader waits for kThreshold bytes in wait_steps steps of step_ms.
    explicit ReceiveRing(uint32_t step_ms = 100, uint32_t wait_steps = 600);

    // Receiver side. Appends all n bytes, or none when they would not fit
    // (false). Status becomes kFlowing above the threshold, else kWaiting,
    // unless the ring has been stopped (then nothing is appended).
    bool Append(const uint8_t* data, size_t n);
    // A receive that brought nothing: status kWaiting unless stopped.
    void NoteNothing();
    // Waits up to ms for the count to fall below `level`; false if it did not
    // or the ring was stopped.
    bool WaitForRoom(size_t level, uint32_t ms);

    // Either side: status kStopped for good; every waiter wakes.
    void Stop();
    int status() const;
    size_t count() const;

    // Reader side: waits until at least kThreshold bytes are buffered, then
    // takes min(n, count) from the front. 0 when stopped or the wait ran out.
    size_t Read(uint8_t* dst, size_t n) override;
    // Waits up to ms for the status to leave kWaiting; returns it.
    int WaitForStatus(uint32_t ms);
    // Waits up to ms for the ring to stop; true when it has.
    bool WaitStopped(uint32_t ms);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<uint8_t[]> data_;
    size_t count_ = 0;
    int status_ = kWaiting;
    uint32_t step_ms_;
    uint32_t wait_steps_;
};

}  // namespace zentha
