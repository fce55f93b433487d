// How loud one frequency is in 16-bit mono sound: what the audio tests listen
// for in what a program played or sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct Tone {
    double amplitude = 0;  // of the frequency's sine, in sample units
    double share = 0;      // its part of the sound's power, 0..1
};

// By correlation with the frequency's sine and cosine over the samples.
Tone ToneIn(const int16_t* pcm, size_t n, double rate, double hz);
inline Tone ToneIn(const std::vector<int16_t>& pcm, double rate, double hz) {
    return ToneIn(pcm.data(), pcm.size(), rate, hz);
}

// n samples of a sine from sample `first` on (hz 0: silence).
std::vector<int16_t> Sine(double hz, double amplitude, size_t n, double rate, uint64_t first = 0);

}  // namespace testsupport
