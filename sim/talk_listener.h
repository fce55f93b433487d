// What the recorder hears on a talk session: every block the talker sends,
// decoded, with the last second of sound kept so that a test can ask how
// strong one frequency is in it.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace sim {

struct ToneReading {
    size_t samples = 0;      // the sound measured (at most one second)
    double amplitude = 0;    // of the frequency's sine, in sample units
    double strength = 0;     // the frequency's share of the sound's power, 0..1
    long long age_ms = -1;   // since the last block came; -1 before any
    uint64_t blocks = 0;     // blocks decoded since the session began
};

// The frequency's amplitude and power share in n samples at `rate`, through
// a Goertzel filter over a Hann window (so a neighbouring tone leaks little).
ToneReading MeasureTone(const int16_t* pcm, size_t n, double rate, double hz);

class TalkListener {
public:
    explicit TalkListener(uint32_t rate) : rate_(rate) {}
    void Add(const int16_t* pcm, size_t n);
    ToneReading Measure(double hz) const;

private:
    using Clock = std::chrono::steady_clock;
    uint32_t rate_;
    mutable std::mutex mutex_;
    std::deque<int16_t> last_;  // the last second of sound
    Clock::time_point last_block_{};
    uint64_t blocks_ = 0;
};

}  // namespace sim
