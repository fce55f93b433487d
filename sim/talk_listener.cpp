/*
 * Keeps the latest sound of a talk session and measures how strong one frequency is in it. Add and
 * Measure may run on different threads and share the sample queue, block count and arrival time
 * under one mutex.
 */
#include "sim/talk_listener.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

ToneReading MeasureTone(const int16_t* pcm, size_t n, double rate, double hz) {
    ToneReading r;
    r.samples = n;
    // Too few samples, or a frequency at or above half the sample rate, leave amplitude and
    // strength at zero.
    if (n < 2 || rate <= 0 || hz <= 0 || hz >= rate / 2) return r;
    const double w = 2.0 * kPi * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, window_sum = 0, power = 0, mean = 0;
    // The mean is removed first, so that a constant offset does not count as power.
    for (size_t i = 0; i < n; ++i) mean += pcm[i];
    mean /= double(n);
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n - 1));
        const double x = double(pcm[i]) - mean;
        window_sum += win;
        power += x * x;
        const double s0 = win * x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    // A sine of amplitude A gives a magnitude of about A times window_sum / 2, so 1000 yields 500
    // * window_sum and comes back as 1000.
    r.amplitude = 2.0 * std::sqrt(re * re + im * im) / window_sum;
    power /= double(n);
    // A sine of amplitude A carries A^2 / 2 of power.
    r.strength = power > 0 ? std::min(1.0, r.amplitude * r.amplitude / 2.0 / power) : 0.0;
    return r;
}

void TalkListener::Add(const int16_t* pcm, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    last_.insert(last_.end(), pcm, pcm + n);
    while (last_.size() > rate_) last_.pop_front();
    last_block_ = Clock::now();
    ++blocks_;
}

ToneReading TalkListener::Measure(double hz) const {
    std::vector<int16_t> pcm;
    ToneReading r;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The samples are copied so that the filter runs without the lock and does not hold up
        // Add.
        pcm.assign(last_.begin(), last_.end());
        r.blocks = blocks_;
        if (blocks_ > 0)
            r.age_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_block_).count();
    }
    ToneReading m = MeasureTone(pcm.data(), pcm.size(), double(rate_), hz);
    m.age_ms = r.age_ms;
    m.blocks = r.blocks;
    return m;
}

}  // namespace sim
