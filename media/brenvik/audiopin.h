// "Mpeg Audio Push": 40 ms of 8 kHz 16-bit mono PCM per sample from the
// source's PCM ring; silence when the ring stays empty for one block's time.
#pragma once
#include "media/dshow/lock.h"
#include "media/dshow/sourcepin.h"

namespace brenvik {

class SourcePusher;

class AudioPin : public dshow::SourcePin {
public:
    static constexpr long kSampleSize = 640;
    static constexpr uint32_t kBlockMs = 40;  // what one full sample plays for

    explicit AudioPin(SourcePusher* source);
    ~AudioPin() override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override;

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    SourcePusher* source_;
    dshow::CritSec pin_lock_;
    bool first_ = true;
};

}  // namespace brenvik
