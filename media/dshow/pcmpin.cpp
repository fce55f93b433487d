#include "media/dshow/pcmpin.h"

#include "media/dshow/mediatype.h"

namespace dshow {

PcmPin::PcmPin(BaseFilter* filter, const wchar_t* name, media::PcmRing& ring, long sample_size)
    : SourcePin(filter, name), ring_(ring), sample_size_(sample_size) {}

PcmPin::~PcmPin() { StopStreaming(); }

HRESULT PcmPin::CheckMediaType(const AM_MEDIA_TYPE* mt) { return CheckPcmAudioType(mt, 8000, 16, 1); }

HRESULT PcmPin::GetMediaType(int pos, MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = MakePcmAudioType(8000, 16, 1);
    return mt->empty() ? E_OUTOFMEMORY : S_OK;
}

HRESULT PcmPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    return SetBuffers(alloc, 1, sample_size_);
}

HRESULT PcmPin::FillBuffer(IMediaSample* sample) {
    ScopedLock l(pin_lock_);
    BYTE* bytes = nullptr;
    if (FAILED(sample->GetPointer(&bytes))) return E_UNEXPECTED;
    const long size = sample->GetSize();
    ring_.WaitForData(kBlockMs);
    const size_t n = ring_.Pop(bytes, size_t(size < sample_size_ ? size : sample_size_));
    sample->SetActualDataLength(long(n));
    sample->SetTime(nullptr, nullptr);
    sample->SetPreroll(FALSE);
    sample->SetDiscontinuity(first_);
    sample->SetSyncPoint(first_);
    first_ = false;
    return S_OK;
}

}  // namespace dshow
