// Sound out through the wave device: 8000 Hz, 16-bit, mono, opened on the
// first block and fed from one thread. A full queue drops the block rather
// than let the stream wait for the sound card.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yarrow {

class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut() { Close(); }
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Queues n samples; false when the device cannot be opened or the queue
    // is full.
    bool Play(const int16_t* pcm, size_t n);
    // Stops the sound and releases the device.
    void Close();

private:
    static constexpr int kBuffers = 8;  // about 320 ms of 40-ms blocks
    struct Buffer {
        WAVEHDR header{};
        std::vector<int16_t> samples;
        bool prepared = false;
    };

    bool Open();

    HWAVEOUT device_ = nullptr;
    bool failed_ = false;  // opening failed once: do not retry for every block
    Buffer buffers_[kBuffers];
};

}  // namespace yarrow
