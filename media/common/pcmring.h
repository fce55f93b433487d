// The PCM ring between the audio decoder and an audio pin: 16-bit
// little-endian mono samples, oldest first, capped by the player's rate level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace media {

class PcmRing {
public:
    static constexpr size_t kStorage = 12288;  // the largest cap

    // Cap for rate level r (0..4: 4608, 5888, 6528, 8320, 12288); other levels
    // 4096 + the push length, never above the storage.
    static size_t CapFor(int rate_level, size_t push_length);

    explicit PcmRing(int rate_level = 0) : rate_level_(rate_level) {}
    void SetRateLevel(int r);
    // Adds what fits under the cap; returns the bytes added.
    size_t Push(const uint8_t* data, size_t n);
    // Empty ring: n bytes of silence, n returned. Otherwise min(n, count) bytes
    // from the front.
    size_t Pop(uint8_t* dst, size_t n);
    void Clear();
    size_t count() const;

private:
    mutable std::mutex mutex_;
    uint8_t data_[kStorage] = {};
    size_t count_ = 0;
    int rate_level_;
};

}  // namespace media
