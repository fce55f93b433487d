/*
 * Keeps the buffered bytes in one flat block whose front is offset 0: Append copies in behind
 * count_, and Read copies out and moves the remainder down. One mutex guards the count, the status
 * and the no-wait flag. Reader and receiver wait on the same condition variable, so changes wake
 * all waiters and each wait tests its own condition again.
 */
#include "media/common/receivering.h"

#include <chrono>
#include <cstring>

namespace media {

ReceiveRing::ReceiveRing(const RingRules& rules, uint32_t step_ms, uint32_t wait_steps)
    : rules_(rules), data_(new uint8_t[rules.capacity]), step_ms_(step_ms), wait_steps_(wait_steps) {}

bool ReceiveRing::Append(const uint8_t* data, size_t n) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        // The subtraction cannot wrap because count_ never exceeds the capacity.
        if (status_ == kStopped || n > rules_.capacity - count_) return false;
        if (n > 0) std::memcpy(data_.get() + count_, data, n);
        count_ += n;
        // Flowing needs strictly more than the threshold: with 1000, a count of 1000 still reads
        // as waiting, though it satisfies Read.
        status_ = count_ > rules_.threshold ? kFlowing : kWaiting;
    }
    changed_.notify_all();
    return true;
}

void ReceiveRing::NoteNothing() {
    {
        std::lock_guard<std::mutex> l(mutex_);
        if (status_ != kStopped) status_ = kWaiting;
    }
    changed_.notify_all();
}

bool ReceiveRing::WaitForRoom(size_t level, uint32_t ms) {
    std::unique_lock<std::mutex> l(mutex_);
    changed_.wait_for(l, std::chrono::milliseconds(ms), [&] { return status_ == kStopped || count_ < level; });
    return status_ != kStopped && count_ < level;
}

void ReceiveRing::Stop() {
    {
        std::lock_guard<std::mutex> l(mutex_);
        status_ = kStopped;
    }
    changed_.notify_all();
}

int ReceiveRing::status() const {
    std::lock_guard<std::mutex> l(mutex_);
    return status_;
}

size_t ReceiveRing::count() const {
    std::lock_guard<std::mutex> l(mutex_);
    return count_;
}

size_t ReceiveRing::Read(uint8_t* dst, size_t n) {
    std::unique_lock<std::mutex> l(mutex_);
    const size_t threshold = rules_.threshold;
    // The whole wait is bounded by wait_steps times step_ms, so 10 steps of 50 ms give up after
    // about 500 ms.
    for (uint32_t step = 0; count_ < threshold && status_ != kStopped && !no_wait_ && step < wait_steps_; ++step)
        changed_.wait_for(l, std::chrono::milliseconds(step_ms_),
                          [&] { return status_ == kStopped || count_ >= threshold || no_wait_; });
    // Without give_rest a stop withholds even a buffer that had reached the threshold.
    if (!rules_.give_rest && (status_ == kStopped || count_ < threshold)) return 0;
    const size_t take = n < count_ ? n : count_;
    if (take > 0) {
        std::memcpy(dst, data_.get(), take);
        count_ -= take;
        // Source and destination may overlap: taking 300 of 1000 bytes moves 700 down by 300,
        // which memcpy must not do.
        if (count_ > 0) std::memmove(data_.get(), data_.get() + take, count_);
    }
    l.unlock();
    changed_.notify_all();
    return take;
}

int ReceiveRing::WaitForStatus(uint32_t ms) {
    std::unique_lock<std::mutex> l(mutex_);
    changed_.wait_for(l, std::chrono::milliseconds(ms), [&] { return status_ != kWaiting; });
    return status_;
}

bool ReceiveRing::WaitStopped(uint32_t ms) {
    std::unique_lock<std::mutex> l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(ms), [&] { return status_ == kStopped; });
}

void ReceiveRing::SetNoWait(bool no_wait) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        no_wait_ = no_wait;
    }
    changed_.notify_all();
}

}  // namespace media
