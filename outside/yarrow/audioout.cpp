/*
 * Plays PCM blocks by copying each into one of a fixed set of buffers and queueing that on the
 * wave device. Play opens the device when needed and asks FreeBuffer for a buffer that is unused
 * or that the device has finished; if there is none, it waits on the event the device signals. A
 * buffer's prepared flag marks it as belonging to the device, and Close takes them all back before
 * the device is closed.
 */
#include "outside/yarrow/audioout.h"

#include <cstring>

namespace yarrow {

const WaveApi& SystemWaveApi() {
    static const WaveApi api = {waveOutOpen,  waveOutPrepareHeader, waveOutUnprepareHeader, waveOutWrite,
                                waveOutReset, waveOutClose,         WaitForSingleObject};
    return api;
}

bool AudioOut::Open() {
    if (device_) return true;
    // An auto-reset event; it outlives a failed open and serves the next attempt.
    if (!done_) done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!done_) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    // A device that is missing now (unplugged, taken) is asked again for the next block.
    if (api_.open(&device_, WAVE_MAPPER, &format, DWORD_PTR(done_), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        return false;
    }
    return true;
}

AudioOut::Buffer* AudioOut::FreeBuffer() {
    for (Buffer& b : buffers_) {
        if (!b.prepared) return &b;
        // Until WHDR_DONE is set the device may still read the header and its samples, so neither
        // may be touched.
        if (!(b.header.dwFlags & WHDR_DONE)) continue;
        api_.unprepare(device_, &b.header, sizeof(b.header));
        b.prepared = false;
        return &b;
    }
    return nullptr;
}

bool AudioOut::Play(const int16_t* pcm, size_t n) {
    if (pcm == nullptr || n == 0 || !Open()) return false;
    Buffer* b = FreeBuffer();
    // The device plays in real time: a buffer is done within one block's time.
    const DWORD start = GetTickCount();
    while (!b) {
        // A wake-up may stem from an earlier buffer, hence the new search and only the remaining
        // time: after 20 ms the next wait is at most 40. The unsigned difference stays right when
        // the tick count wraps.
        const DWORD spent = GetTickCount() - start;
        if (spent >= kQueueWaitMs) return false;
        if (api_.wait(done_, kQueueWaitMs - spent) != WAIT_OBJECT_0) return false;
        b = FreeBuffer();
    }
    // Copied, because the device reads the samples after Play has returned.
    b->samples.assign(pcm, pcm + n);
    b->header = WAVEHDR{};
    b->header.lpData = reinterpret_cast<LPSTR>(b->samples.data());
    b->header.dwBufferLength = DWORD(n * sizeof(int16_t));
    if (api_.prepare(device_, &b->header, sizeof(b->header)) != MMSYSERR_NOERROR) return false;
    b->prepared = true;
    if (api_.write(device_, &b->header, sizeof(b->header)) != MMSYSERR_NOERROR) {
        // A block that was not queued never becomes done, so its buffer is given back here.
        api_.unprepare(device_, &b->header, sizeof(b->header));
        b->prepared = false;
        return false;
    }
    return true;
}

void AudioOut::Close() {
    if (device_) {
        // Reset hands back the queued buffers; a header still in the queue cannot be unprepared.
        api_.reset(device_);
        for (Buffer& b : buffers_) {
            if (b.prepared) api_.unprepare(device_, &b.header, sizeof(b.header));
            b.prepared = false;
        }
        api_.close(device_);
        device_ = nullptr;
    }
    if (done_) CloseHandle(done_);
    done_ = nullptr;
}

}  // namespace yarrow
