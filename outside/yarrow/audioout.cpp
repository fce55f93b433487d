#include "outside/yarrow/audioout.h"

#include <cstring>

namespace yarrow {

bool AudioOut::Open() {
    if (device_) return true;
    if (failed_) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        failed_ = true;
        return false;
    }
    return true;
}

bool AudioOut::Play(const int16_t* pcm, size_t n) {
    if (pcm == nullptr || n == 0 || !Open()) return false;
    for (Buffer& b : buffers_) {
        if (b.prepared) {
            if (!(b.header.dwFlags & WHDR_DONE)) continue;
            waveOutUnprepareHeader(device_, &b.header, sizeof(b.header));
            b.prepared = false;
        }
        b.samples.assign(pcm, pcm + n);
        b.header = WAVEHDR{};
        b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
        b.header.dwBufferLength = DWORD(n * sizeof(int16_t));
        if (waveOutPrepareHeader(device_, &b.header, sizeof(b.header)) != MMSYSERR_NOERROR) return false;
        b.prepared = true;
        if (waveOutWrite(device_, &b.header, sizeof(b.header)) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(device_, &b.header, sizeof(b.header));
            b.prepared = false;
            return false;
        }
        return true;
    }
    return false;
}

void AudioOut::Close() {
    if (!device_) return;
    waveOutReset(device_);
    for (Buffer& b : buffers_) {
        if (b.prepared) waveOutUnprepareHeader(device_, &b.header, sizeof(b.header));
        b.prepared = false;
    }
    waveOutClose(device_);
    device_ = nullptr;
}

}  // namespace yarrow
