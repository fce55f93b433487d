// The capture thread: a thread with a message queue that the wave-input
// device (wave mapper, 8000 Hz 16-bit mono) calls back with MM_WIM_DATA for
// each filled 640-byte buffer; two buffers stay queued. Each buffer becomes
// one talk frame, sent to every session of the send table.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <thread>

#include "media/common/adpcm.h"
#include "media/talk/sendtable.h"
#include "media/talk/talkframe.h"

namespace talk {

class SoundIn {
public:
    static constexpr int kBuffers = 2;

    // The encoder state is the library's: it runs on across captures.
    SoundIn(SendTable& table, media::AdpcmState& state);
    // Stops capture and ends the thread.
    ~SoundIn();
    SoundIn(const SoundIn&) = delete;
    SoundIn& operator=(const SoundIn&) = delete;

    // Starts the thread, opens the device and queues the buffers; false on any failure.
    bool Start();
    // Stops capture: resets the device until every buffer came back, closes it.
    void Stop();

private:
    struct Buffer {
        WAVEHDR header;
        char data[kBufferBytes];
    };
    void Run();
    void OnData(WAVEHDR* h);

    SendTable& table_;
    media::AdpcmState& state_;
    std::thread thread_;
    DWORD thread_id_ = 0;
    std::atomic<HWAVEIN> device_{nullptr};
    Buffer buffers_[kBuffers] = {};
    std::atomic<int> queued_{0};
    std::atomic<bool> recording_{false};
    std::atomic<bool> stopped_{false};
};

}  // namespace talk
