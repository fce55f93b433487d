/*
 * Captures sound and sends it on. Start makes a message thread, opens the device to report to it
 * and queues the buffers; Run hands each returned buffer to OnData, which frames it, sends it
 * through the table and queues it again. Stop clears recording_, after which OnData keeps the
 * buffers it gets and counts queued_ down. The thread outlives Stop, so a later Start reuses it;
 * the destructor ends it.
 */
#include "media/talk/soundin.h"

#include <cstring>
#include <future>

#include "suite/messages.h"

namespace talk {

namespace {

// Sends on the sessions' sockets and tells their windows of failures.
class SocketPort : public SendTable::Port {
public:
    bool Send(SocketHandle s, const uint8_t* data, size_t n) override {
        return send(s, reinterpret_cast<const char*>(data), int(n), 0) != SOCKET_ERROR;
    }
    void NotifyFailure(uintptr_t notify) override {
        // Posting does not wait for the window, which matters because SendToAll holds the send
        // mutex during this call.
        PostMessageW(reinterpret_cast<HWND>(notify), WM_TALK_NOTICE, 2, 0);
    }
};

}  // namespace

SoundIn::SoundIn(SendTable& table, media::AdpcmState& state) : table_(table), state_(state) {}

SoundIn::~SoundIn() {
    // Stop comes before the quit message because the thread must still be running to take the
    // buffers back.
    Stop();
    if (thread_.joinable()) {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
}

bool SoundIn::Start() {
    if (recording_) return false;
    stopped_ = false;
    if (!thread_.joinable()) {
        std::promise<DWORD> ready;
        std::future<DWORD> id = ready.get_future();
        thread_ = std::thread([this, &ready] {
            MSG msg;
            // The queue exists once the thread has looked at it.
            PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            ready.set_value(GetCurrentThreadId());
            Run();
        });
        // Blocks until the thread has its queue, since the device opened below posts its messages
        // to this id.
        thread_id_ = id.get();
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    // 8000 samples of 2 bytes each second, so a 640-byte buffer fills in 40 ms.
    format.nAvgBytesPerSec = 16000;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    HWAVEIN device = nullptr;
    if (waveInOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(thread_id_), 0, CALLBACK_THREAD) != MMSYSERR_NOERROR)
        return false;
    device_ = device;
    for (Buffer& b : buffers_) {
        b.header = {};
        b.header.lpData = b.data;
        b.header.dwBufferLength = sizeof b.data;
        if (waveInPrepareHeader(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) break;
        if (waveInAddBuffer(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) {
            waveInUnprepareHeader(device_, &b.header, sizeof b.header);
            break;
        }
        ++queued_;
    }
    recording_ = queued_ == kBuffers;
    if (recording_ && waveInStart(device_) == MMSYSERR_NOERROR) return true;
    recording_ = true;  // so that Stop takes the device down
    Stop();
    return false;
}

void SoundIn::Stop() {
    if (!recording_) return;
    // Must fall before the reset, or OnData would send the returned buffers and queue them again.
    recording_ = false;
    // The buffers come back through the thread, which keeps them this time.
    for (int tries = 0; queued_ > 0 && tries < 200; ++tries) {
        // A buffer that OnData was queueing again as recording_ fell can miss the first reset, so
        // the reset repeats. 200 rounds of 10 ms bound the wait to about 2 seconds.
        waveInReset(device_);
        if (queued_ > 0) Sleep(10);
    }
    waveInClose(device_);
    device_ = nullptr;
    stopped_ = true;
}

void SoundIn::Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == MM_WIM_DATA) OnData(reinterpret_cast<WAVEHDR*>(msg.lParam));
    }
}

void SoundIn::OnData(WAVEHDR* h) {
    HWAVEIN device = device_;
    if (!h || !device) return;
    if (waveInUnprepareHeader(device, h, sizeof *h) != MMSYSERR_NOERROR) return;
    if (!recording_) {
        --queued_;
        return;
    }
    // The encoder takes a full block, so a short buffer is filled up with silence: 500 recorded
    // bytes get 140 zero bytes.
    if (h->dwBytesRecorded < sizeof(Buffer::data)) std::memset(h->lpData + h->dwBytesRecorded, 0, sizeof(Buffer::data) - h->dwBytesRecorded);
    uint8_t frame[kTalkFrameSize];
    BuildTalkFrameFromBytes(reinterpret_cast<const uint8_t*>(h->lpData), stopped_, &state_, frame);
    SocketPort port;
    table_.SendToAll(frame, sizeof frame, port);
    h->dwBytesRecorded = 0;
    // The flags must be zero before a header is prepared again.
    h->dwFlags = 0;
    if (waveInPrepareHeader(device, h, sizeof *h) != MMSYSERR_NOERROR ||
        waveInAddBuffer(device, h, sizeof *h) != MMSYSERR_NOERROR)
        --queued_;
}

}  // namespace talk
