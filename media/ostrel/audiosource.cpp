/*
 * Feeds decoded audio into a filter graph through one push pin and posts notices about the stream
 * to a host window. The pin's streaming thread pulls blocks from an AudioStream built over the
 * data the filter owns. The stream's callbacks get the filter as a raw pointer, so the filter has
 * to outlive that thread.
 */
#include "media/ostrel/audiosource.h"

#include <new>

#include "media/dshow/pcmpin.h"
#include "media/ostrel/ostrel.h"

namespace ostrel {

// {5B2E8D47-1C3A-4F69-8E0D-7A4B9C2D6E13}
static const CLSID kAudioSourceClsid = {0x5b2e8d47, 0x1c3a, 0x4f69, {0x8e, 0x0d, 0x7a, 0x4b, 0x9c, 0x2d, 0x6e, 0x13}};

namespace {

// One block decoded straight into each 2048-byte sample; with no data the
// sample goes out empty after a block's time.
class AudioPin : public dshow::PcmPin {
public:
    AudioPin(dshow::BaseFilter* filter, AudioStream& stream)
        : dshow::PcmPin(filter, L"Mpeg Audio Push", long(AudioStream::kSampleSize)), stream_(stream) {}
    // Has to happen here: the thread calls NextSamples, and that override is gone once the base
    // destructor runs.
    ~AudioPin() override { StopStreaming(); }

protected:
    size_t NextSamples(uint8_t* out, size_t capacity) override {
        const size_t n = stream_.NextSample(out, capacity);
        // Paces the empty samples, which would otherwise go out in a tight loop; a stop cuts the
        // wait short.
        if (n == 0) WaitUnlessStopped(kBlockMs);
        return n;
    }

private:
    AudioStream& stream_;
};

}  // namespace

com::ComPtr<AudioSource> AudioSource::Create(std::unique_ptr<media::StreamAccess> data, int player_index, HWND notify) {
    com::ComPtr<AudioSource> f;
    try {
        f = com::ComPtr<AudioSource>::Adopt(new AudioSource(std::move(data), player_index, notify));
        auto pin = std::make_unique<AudioPin>(f.Get(), *f->stream_);
        f->pin_ = pin.get();
        f->AddPin(std::move(pin));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return f;
}

AudioSource::AudioSource(std::unique_ptr<media::StreamAccess> data, int player_index, HWND notify)
    : dshow::SourceFilter(kAudioSourceClsid),
      data_(std::move(data)),
      stream_(new AudioStream(*data_, &AudioSource::OnEndOfData, this, &AudioSource::OnClipCut)),
      player_index_(player_index),
      notify_(notify) {}

// Joins the streaming thread while stream_ and data_, which it reads through, still exist.
AudioSource::~AudioSource() { DestroyPins(); }

void AudioSource::OnEndOfData(void* self) {
    auto* s = static_cast<AudioSource*>(self);
    if (s->quiet_ || !s->notify_) return;
    if (!s->gate_.Allow(GetTickCount())) return;
    PostMessageW(s->notify_, WM_TALK_NOTICE, OSTREL_NOTICE_NO_DATA, LPARAM(s->player_index_));
    s->gate_.Posted(GetTickCount());
}

// Unlike OnEndOfData, this posts without asking quiet_ or gate_.
void AudioSource::OnClipCut(void* self) {
    auto* s = static_cast<AudioSource*>(self);
    if (s->notify_) PostMessageW(s->notify_, WM_TALK_NOTICE, OSTREL_NOTICE_RECORD_CUT, LPARAM(s->player_index_));
}

}  // namespace ostrel
