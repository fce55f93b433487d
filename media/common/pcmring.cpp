#include "media/common/pcmring.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace media {

size_t PcmRing::CapFor(int rate_level, size_t push_length) {
    static const size_t kCaps[5] = {4608, 5888, 6528, 8320, 12288};
    if (rate_level >= 0 && rate_level < 5) return kCaps[rate_level];
    // Any other level: room for one more push on top of 4096 bytes, but never
    // more than the storage holds.
    return push_length < kStorage - 4096 ? 4096 + push_length : kStorage;
}

PcmRing::PcmRing(int rate_level) : data_(new uint8_t[kStorage]), storage_(kStorage), rate_level_(rate_level) {}

PcmRing::PcmRing(Fixed fixed)
    : data_(new uint8_t[fixed.cap]), storage_(fixed.cap), rate_level_(0), fixed_cap_(fixed.cap),
      silence_when_empty_(fixed.silence_when_empty) {}

size_t PcmRing::Cap(size_t push_length) const {
    if (fixed_cap_ != 0) return fixed_cap_;
    return std::min(CapFor(rate_level_, push_length), storage_);
}

void PcmRing::SetRateLevel(int r) {
    std::lock_guard<std::mutex> lock(mutex_);
    rate_level_ = r;
}

size_t PcmRing::Push(const uint8_t* data, size_t n) {
    if (data == nullptr || n == 0) return 0;
    size_t add = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t cap = Cap(n);
        if (count_ >= cap) return 0;
        add = std::min(n, cap - count_);
        std::memcpy(data_.get() + count_, data, add);
        count_ += add;
#ifndef _WIN32
        arrived_.notify_all();
#endif
    }
#ifdef _WIN32
    // A waiter looks at the count holding wait_lock_ and lets go of it only
    // by sleeping: passing through the lock after the count went up means it
    // either saw the samples or is asleep and gets the wake.
    AcquireSRWLockExclusive(&wait_lock_);
    ReleaseSRWLockExclusive(&wait_lock_);
    WakeAllConditionVariable(&arrived_);
#endif
    return add;
}

size_t PcmRing::Pop(uint8_t* dst, size_t n) {
    if (dst == nullptr || n == 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) {
        if (!silence_when_empty_) return 0;
        std::memset(dst, 0, n);
        return n;
    }
    const size_t take = std::min(n, count_);
    std::memcpy(dst, data_.get(), take);
    count_ -= take;
    if (count_ > 0) std::memmove(data_.get(), data_.get() + take, count_);
    return take;
}

void PcmRing::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
}

bool PcmRing::WaitForData(uint32_t ms) {
#ifdef _WIN32
    const DWORD start = GetTickCount();
    AcquireSRWLockExclusive(&wait_lock_);
    bool any;
    while (!(any = count() > 0)) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= ms) break;
        SleepConditionVariableSRW(&arrived_, &wait_lock_, DWORD(ms) - waited, 0);
    }
    ReleaseSRWLockExclusive(&wait_lock_);
    return any;
#else
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return count_ > 0; });
#endif
}

size_t PcmRing::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

}  // namespace media
