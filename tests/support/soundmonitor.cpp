/*
 * Records the default wave input into one growing list of samples, which a test can read while
 * recording goes on. Start queues eight buffers with the driver and starts a thread; Run copies
 * each finished buffer into samples_ and queues it again, until Stop joins the thread and closes
 * the device. The mutex guards samples_ alone: the buffers are touched outside Run only before the
 * thread starts or after it is joined.
 */
#include "tests/support/soundmonitor.h"

#include <algorithm>

#include "tests/support/wait.h"

namespace testsupport {

namespace {
constexpr size_t kBuffers = 8;
constexpr size_t kBufferBytes = 640;  // 40 ms
constexpr size_t kQuarterSecond = 2000;
}  // namespace

SoundMonitor::~SoundMonitor() { Stop(); }

WAVEFORMATEX SoundMonitor::Format() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = DWORD(kRate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = DWORD(kRate) * 2;
    return f;
}

bool SoundMonitor::Start(std::string* error) {
    // Stop copes with a half-finished start, as it checks the thread, the device and the event
    // each on its own.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    WAVEFORMATEX f = Format();
    event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event_) return fail("no event");
    MMRESULT r = waveInOpen(&in_, WAVE_MAPPER, &f, DWORD_PTR(event_), 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        in_ = nullptr;
        return fail("waveInOpen " + std::to_string(r));
    }
    data_.assign(kBuffers, std::vector<char>(kBufferBytes));
    headers_.assign(kBuffers, WAVEHDR{});
    for (size_t i = 0; i < kBuffers; ++i) {
        headers_[i].lpData = data_[i].data();
        headers_[i].dwBufferLength = DWORD(kBufferBytes);
        if (waveInPrepareHeader(in_, &headers_[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
            waveInAddBuffer(in_, &headers_[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return fail("a buffer was refused");
    }
    // Stop leaves this true, so without the reset Run would return at once after an earlier Stop.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    if (waveInStart(in_) != MMSYSERR_NOERROR) return fail("waveInStart");
    return true;
}

void SoundMonitor::Run() {
    while (!stop_) {
        // The event resets itself and one wake can stand for several finished buffers, so the loop
        // below looks at every header. The 50 ms limit lets Run notice stop_ even when no buffer
        // finishes.
        WaitForSingleObject(event_, 50);
        for (WAVEHDR& h : headers_) {
            if (stop_) break;
            if (!(h.dwFlags & WHDR_DONE)) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const int16_t* s = reinterpret_cast<const int16_t*>(h.lpData);
                samples_.insert(samples_.end(), s, s + h.dwBytesRecorded / 2);
            }
            // The next call gives the header back to the driver, so the samples are copied out and
            // the header reset before it.
            h.dwFlags &= ~DWORD(WHDR_DONE);
            h.dwBytesRecorded = 0;
            waveInAddBuffer(in_, &h, sizeof(WAVEHDR));
        }
    }
}

void SoundMonitor::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (in_) {
        // The reset makes the driver hand back the buffers still queued; a queued one can't be
        // unprepared.
        waveInReset(in_);
        for (WAVEHDR& h : headers_)
            if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(in_, &h, sizeof(WAVEHDR));
        waveInClose(in_);
        in_ = nullptr;
    }
    if (event_) {
        CloseHandle(event_);
        event_ = nullptr;
    }
}

size_t SoundMonitor::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
}

std::vector<int16_t> SoundMonitor::Since(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (from >= samples_.size()) return {};
    return std::vector<int16_t>(samples_.begin() + std::ptrdiff_t(from), samples_.end());
}

Tone SoundMonitor::Last(double hz, size_t n) const {
    std::lock_guard<std::mutex> lock(mutex_);
    n = std::min(n, samples_.size());
    return ToneIn(samples_.data() + (samples_.size() - n), n, kRate, hz);
}

bool SoundMonitor::WaitForTone(double hz, double share, int timeoutMs) const {
    return WaitUntil([&] { return Count() >= kQuarterSecond && Last(hz, kQuarterSecond).share >= share; },
                     timeoutMs);
}

bool SoundMonitor::WaitForNoTone(double hz, double share, int timeoutMs) const {
    // Asks for 2000 samples first, so a recording that has barely begun doesn't pass for the
    // tone's absence.
    return WaitUntil([&] { return Count() >= kQuarterSecond && Last(hz, kQuarterSecond).share < share; },
                     timeoutMs);
}

}  // namespace testsupport
