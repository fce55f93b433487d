#include "media/brenvik/audiopin.h"

#include "media/brenvik/sourcepusher.h"

namespace brenvik {

AudioPin::AudioPin(SourcePusher* source) : dshow::SourcePin(source, L"Mpeg Audio Push"), source_(source) {}

AudioPin::~AudioPin() { StopStreaming(); }

HRESULT AudioPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Audio || mt->subtype != MEDIASUBTYPE_PCM) return S_FALSE;
    if (mt->formattype != FORMAT_WaveFormatEx || mt->cbFormat < sizeof(WAVEFORMATEX) || !mt->pbFormat)
        return S_FALSE;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    return (wf->nChannels == 1 && wf->nSamplesPerSec == 8000 && wf->wBitsPerSample == 16) ? S_OK : S_FALSE;
}

HRESULT AudioPin::GetMediaType(int pos, dshow::MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = dshow::MakePcmAudioType(8000, 16, 1);
    return mt->empty() ? E_OUTOFMEMORY : S_OK;
}

HRESULT AudioPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    return SetBuffers(alloc, 1, kSampleSize);
}

HRESULT AudioPin::FillBuffer(IMediaSample* sample) {
    dshow::ScopedLock l(pin_lock_);
    BYTE* bytes = nullptr;
    if (FAILED(sample->GetPointer(&bytes))) return E_UNEXPECTED;
    long size = sample->GetSize();
    // An empty ring is waited on for one block's time before silence goes out,
    // so the streaming thread never spins handing out samples.
    source_->ring().WaitForData(kBlockMs);
    size_t n = source_->ring().Pop(bytes, size_t(size < kSampleSize ? size : kSampleSize));
    sample->SetActualDataLength(long(n));
    sample->SetTime(nullptr, nullptr);
    sample->SetPreroll(FALSE);
    sample->SetDiscontinuity(first_);
    sample->SetSyncPoint(first_);
    first_ = false;
    return S_OK;
}

}  // namespace brenvik
