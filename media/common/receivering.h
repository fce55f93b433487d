// A receiver's ring: bytes from a recorder's socket wait here for a reader.
// The receiver appends at the back, the reader takes from the front, and the
// status tells an opening side whether the stream has begun. The engines
// differ in sizes and in what a reader gets when the data stops coming: the
// rules say which.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace media {

struct RingRules {
    size_t capacity;
    size_t threshold;  // the status flows above it; a read waits for it
    // What a read gets once its wait for the threshold is over, or after a
    // stop: the rest that is buffered (true), or nothing (false).
    bool give_rest;
};

class ReceiveRing {
public:
    enum Status { kStopped = -1, kWaiting = 0, kFlowing = 1 };

    // A read with fewer than the threshold buffered waits wait_steps steps of step_ms.
    ReceiveRing(const RingRules& rules, uint32_t step_ms, uint32_t wait_steps);

    // Receiver side: appends all n bytes, or nothing when they do not fit or
    // the ring is stopped (false). Status kFlowing above the threshold, else kWaiting.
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
    const RingRules& rules() const { return rules_; }

    // Reader side: waits for the threshold (see above), giving up at once
    // when stopped, then takes min(n, count) from the front, or what the
    // rules allow when the wait did not bring the threshold.
    size_t Read(uint8_t* dst, size_t n);
    // Waits up to ms for the status to leave kWaiting; returns it.
    int WaitForStatus(uint32_t ms);
    // Waits up to ms for the ring to stop; true when it has.
    bool WaitStopped(uint32_t ms);
    // While set, reads do not wait, and a wait under way ends: a player being
    // stopped need not wait for data. The ring itself goes on.
    void SetNoWait(bool no_wait);

private:
    const RingRules rules_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<uint8_t[]> data_;
    size_t count_ = 0;
    int status_ = kWaiting;
    bool no_wait_ = false;
    uint32_t step_ms_;
    uint32_t wait_steps_;
};

}  // namespace media
