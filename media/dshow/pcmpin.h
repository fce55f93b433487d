// An engine's sound pin: 8 kHz 16-bit mono PCM from the engine's PCM ring,
// one buffer of a fixed size. A sample waits up to one 40 ms block for the
// ring, then goes out with what the ring pops (silence or nothing, as the
// ring was made), so the streaming thread never spins.
#pragma once
#include "media/common/pcmring.h"
#include "media/dshow/lock.h"
#include "media/dshow/sourcepin.h"

namespace dshow {

class PcmPin : public SourcePin {
public:
    static constexpr uint32_t kBlockMs = 40;

    PcmPin(BaseFilter* filter, const wchar_t* name, media::PcmRing& ring, long sample_size);
    ~PcmPin() override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, MediaType* mt) override;

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    media::PcmRing& ring_;
    const long sample_size_;
    CritSec pin_lock_;
    bool first_ = true;
};

}  // namespace dshow
