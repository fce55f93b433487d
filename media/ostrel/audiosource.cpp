#include "media/ostrel/audiosource.h"

#include <new>

#include "media/dshow/lock.h"
#include "media/dshow/mediatype.h"
#include "media/ostrel/ostrel.h"

namespace ostrel {

// {5B2E8D47-1C3A-4F69-8E0D-7A4B9C2D6E13}
static const CLSID kAudioSourceClsid = {0x5b2e8d47, 0x1c3a, 0x4f69, {0x8e, 0x0d, 0x7a, 0x4b, 0x9c, 0x2d, 0x6e, 0x13}};

namespace {

// 8 kHz 16-bit mono, one block decoded straight into each 2048-byte sample.
class AudioPin : public dshow::SourcePin {
public:
    static constexpr long kSampleSize = long(AudioStream::kSampleSize);
    static constexpr DWORD kIdleMs = 40;  // one block's time

    AudioPin(dshow::BaseFilter* filter, AudioStream& stream) : dshow::SourcePin(filter, L"Mpeg Audio Push"), stream_(stream) {}
    ~AudioPin() override { StopStreaming(); }

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override { return dshow::CheckPcmAudioType(mt, 8000, 16, 1); }

    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override {
        if (pos < 0) return E_INVALIDARG;
        if (pos > 0) return VFW_S_NO_MORE_ITEMS;
        *mt = dshow::MakePcmAudioType(8000, 16, 1);
        return mt->empty() ? E_OUTOFMEMORY : S_OK;
    }

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) override {
        return SetBuffers(alloc, 1, kSampleSize);
    }

    HRESULT FillBuffer(IMediaSample* sample) override {
        BYTE* bytes = nullptr;
        if (FAILED(sample->GetPointer(&bytes))) return E_UNEXPECTED;
        const long size = sample->GetSize();
        const size_t n = stream_.NextSample(bytes, size_t(size < kSampleSize ? size : kSampleSize));
        // No data: the sample goes out empty after a block's time, so the
        // streaming thread never spins.
        if (n == 0) WaitUnlessStopped(kIdleMs);
        sample->SetActualDataLength(long(n));
        sample->SetTime(nullptr, nullptr);
        sample->SetPreroll(FALSE);
        sample->SetDiscontinuity(first_);
        sample->SetSyncPoint(first_);
        first_ = false;
        return S_OK;
    }

private:
    AudioStream& stream_;
    bool first_ = true;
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
      stream_(new AudioStream(*data_, &AudioSource::OnEndOfData, this)),
      player_index_(player_index),
      notify_(notify) {}

AudioSource::~AudioSource() { DestroyPins(); }

void AudioSource::OnEndOfData(void* self) {
    auto* s = static_cast<AudioSource*>(self);
    if (s->quiet_ || !s->notify_) return;
    if (s->gate_.Allow(GetTickCount()))
        PostMessageW(s->notify_, WM_TALK_NOTICE, OSTREL_NOTICE_NO_DATA, LPARAM(s->player_index_));
}

}  // namespace ostrel
