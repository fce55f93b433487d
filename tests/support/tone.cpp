/*
 * Measures one frequency in a block of samples and generates sines to play or compare.
 */
#include "tests/support/tone.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Tone ToneIn(const int16_t* pcm, size_t n, double rate, double hz) {
    Tone t;
    if (n == 0) return t;
    double re = 0, im = 0, power = 0, mean = 0;
    // A constant offset would count as power and lower the share, so it is taken out first.
    for (size_t i = 0; i < n; ++i) mean += pcm[i];
    mean /= double(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = pcm[i] - mean;
        const double phase = 2.0 * kPi * hz * double(i) / rate;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
        power += x * x;
    }
    t.amplitude = 2.0 * std::sqrt(re * re + im * im) / double(n);
    power /= double(n);
    // A sine of amplitude 1000 has power 500000; in sound of total power 1000000 its share is 0.5.
    // Silence gives 0 instead of a division by zero.
    t.share = power > 0 ? std::min(1.0, t.amplitude * t.amplitude / 2.0 / power) : 0.0;
    return t;
}

std::vector<int16_t> Sine(double hz, double amplitude, size_t n, double rate, uint64_t first) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * kPi * hz * double(first + i) / rate)));
    return out;
}

}  // namespace testsupport
