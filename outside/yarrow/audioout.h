// Sound out through the wave device: 8000 Hz, 16-bit, mono, opened on the
// first block and fed from one thread. A device that would not open is tried
// again with the next block; a full queue waits a little for the device to
// finish a buffer before a block is given up.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yarrow {

// The wave-device calls AudioOut makes; the system's by default (tests put
// a device of their own in).
struct WaveApi {
    decltype(&waveOutOpen) open;
    decltype(&waveOutPrepareHeader) prepare;
    decltype(&waveOutUnprepareHeader) unprepare;
    decltype(&waveOutWrite) write;
    decltype(&waveOutReset) reset;
    decltype(&waveOutClose) close;
    // Waits for the device's event (set when a buffer is done).
    decltype(&WaitForSingleObject) wait;
};
const WaveApi& SystemWaveApi();

class AudioOut {
public:
    static constexpr int kBuffers = 8;        // about 320 ms of 40-ms blocks
    static constexpr DWORD kQueueWaitMs = 60;  // longest wait for a free buffer

    explicit AudioOut(const WaveApi& api = SystemWaveApi()) : api_(api) {}
    ~AudioOut() { Close(); }
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Queues n samples; false when the device cannot be opened or the queue
    // stayed full.
    bool Play(const int16_t* pcm, size_t n);
    // Stops the sound and releases the device.
    void Close();

private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<int16_t> samples;
        bool prepared = false;
    };

    bool Open();
    Buffer* FreeBuffer();

    const WaveApi& api_;
    HWAVEOUT device_ = nullptr;
    HANDLE done_ = nullptr;  // set by the device whenever a buffer is done
    Buffer buffers_[kBuffers];
};

}  // namespace yarrow
