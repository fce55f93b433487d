// The PCM ring between the audio decoder and an audio pin: 16-bit
// little-endian mono samples, oldest first, capped by the player's rate level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#endif

namespace media {

class PcmRing {
public:
    static constexpr size_t kStorage = 12288;  // the largest cap

    // Cap for rate level r (0..4: 4608, 5888, 6528, 8320, 12288); other levels
    // 4096 + the push length, never above the storage.
    static size_t CapFor(int rate_level, size_t push_length);

    // A ring with one fixed cap (its storage) instead of the rate-level caps,
    // e.g. the live frame player's 65536 bytes. Without silence_when_empty an
    // empty ring pops nothing.
    struct Fixed {
        size_t cap;
        bool silence_when_empty;
    };

    explicit PcmRing(int rate_level = 0);
    explicit PcmRing(Fixed fixed);
    PcmRing(const PcmRing&) = delete;
    PcmRing& operator=(const PcmRing&) = delete;

    void SetRateLevel(int r);
    // Adds what fits under the cap; returns the bytes added.
    size_t Push(const uint8_t* data, size_t n);
    // Empty ring: n bytes of silence, n returned (0 for a fixed ring without
    // silence). Otherwise min(n, count) bytes from the front.
    size_t Pop(uint8_t* dst, size_t n);
    void Clear();
    size_t count() const;
    // Waits up to ms milliseconds for samples to arrive; true when the ring
    // holds some.
    bool WaitForData(uint32_t ms);

private:
    size_t Cap(size_t push_length) const;

    mutable std::mutex mutex_;
#ifdef _WIN32
    // The system's own condition variable: under wine its wake takes no
    // server round trip, where the C++ library's takes several from the
    // pushing thread on every audio block.
    SRWLOCK wait_lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE arrived_ = CONDITION_VARIABLE_INIT;
#else
    std::condition_variable arrived_;  // with mutex_
#endif
    // Only the first count_ bytes are ever read: the rest is left uncleared.
    std::unique_ptr<uint8_t[]> data_;
    size_t storage_;
    size_t count_ = 0;
    int rate_level_;
    size_t fixed_cap_ = 0;  // 0: caps by rate level
    bool silence_when_empty_ = true;
};

}  // namespace media
