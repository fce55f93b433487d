// What the audio output plays, heard by a test: the wave input at 8000 Hz,
// 16-bit mono, recorded from the moment Start succeeds. Under
// scripts/pulse-null.sh the default input is the monitor of the null sink
// every program plays into, so this is what the operator would hear.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tone.h"

namespace testsupport {

class SoundMonitor {
public:
    static constexpr double kRate = 8000;
    // 8000 Hz, 16-bit mono PCM: what the monitor records, and what a test
    // plays into the sink.
    static WAVEFORMATEX Format();

    SoundMonitor() = default;
    ~SoundMonitor();
    SoundMonitor(const SoundMonitor&) = delete;
    SoundMonitor& operator=(const SoundMonitor&) = delete;

    // Opens the default wave input and starts recording; false with the
    // reason in *error.
    bool Start(std::string* error = nullptr);
    void Stop();

    // Samples recorded so far.
    size_t Count() const;
    // The tone hz in the last n samples recorded (fewer when fewer came).
    Tone Last(double hz, size_t n) const;
    // Samples from `from` on (a Count taken earlier).
    std::vector<int16_t> Since(size_t from) const;
    // Waits, bounded, until hz takes at least `share` of the last quarter
    // second; false when it did not within timeoutMs.
    bool WaitForTone(double hz, double share, int timeoutMs) const;
    // Waits, bounded, until the last quarter second holds hz below `share`.
    bool WaitForNoTone(double hz, double share, int timeoutMs) const;

private:
    void Run();

    HWAVEIN in_ = nullptr;
    HANDLE event_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::vector<char>> data_;
    std::vector<WAVEHDR> headers_;
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
};

}  // namespace testsupport
