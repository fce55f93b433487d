/*
 * Produces fixed-format PCM samples on a source pin's streaming thread. FillBuffer asks the
 * virtual NextSamples for bytes and then stamps the sample's length and flags; RingPcmPin supplies
 * those bytes from a ring. The same 8000 Hz, 16-bit, mono format is both the only type offered and
 * the only one accepted.
 */
#include "media/dshow/pcmpin.h"

#include "media/dshow/mediatype.h"

namespace dshow {

PcmPin::PcmPin(BaseFilter* filter, const wchar_t* name, long sample_size)
    : SourcePin(filter, name), sample_size_(sample_size) {}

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
    // Capped by both sizes: a 512-byte buffer with sample_size_ 320 is filled with at most 320
    // bytes.
    const size_t n = NextSamples(bytes, size_t(size < sample_size_ ? size : sample_size_));
    sample->SetActualDataLength(long(n));
    // Null times mean that the sample carries no time stamps.
    sample->SetTime(nullptr, nullptr);
    sample->SetPreroll(FALSE);
    sample->SetDiscontinuity(first_);
    sample->SetSyncPoint(first_);
    first_ = false;
    return S_OK;
}

RingPcmPin::RingPcmPin(BaseFilter* filter, const wchar_t* name, media::PcmRing& ring, long sample_size)
    : PcmPin(filter, name, sample_size), ring_(ring) {}

// The streaming thread calls this class's NextSamples, so it must end before this part is
// destroyed; stopping in the base destructor would be too late.
RingPcmPin::~RingPcmPin() { StopStreaming(); }

size_t RingPcmPin::NextSamples(uint8_t* out, size_t capacity) {
    // The result of the wait is not used: after a timeout Pop still runs and decides what goes
    // out.
    ring_.WaitForData(kBlockMs);
    return ring_.Pop(out, capacity);
}

}  // namespace dshow
