// An engine's sound pin: 8 kHz 16-bit mono PCM, one buffer of a fixed size.
// Each sample takes what NextSamples gives, which waits at most one 40 ms
// block for sound, so the streaming thread never spins; a sample with
// nothing goes out empty.
#pragma once
#include "media/common/pcmring.h"
#include "media/dshow/lock.h"
#include "media/dshow/sourcepin.h"

namespace dshow {

class PcmPin : public SourcePin {
public:
    static constexpr uint32_t kBlockMs = 40;

    PcmPin(BaseFilter* filter, const wchar_t* name, long sample_size);
    ~PcmPin() override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, MediaType* mt) override;

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;
    // Writes up to capacity bytes of PCM to out, waiting no longer than
    // kBlockMs for them; returns the bytes written. It runs on the streaming
    // thread: a subclass calls StopStreaming() from its own destructor.
    virtual size_t NextSamples(uint8_t* out, size_t capacity) = 0;

private:
    const long sample_size_;
    CritSec pin_lock_;
    bool first_ = true;
};

// The pin over an engine's PCM ring: a sample waits up to one block for the
// ring, then goes out with what the ring pops (silence or nothing, as the
// ring was made).
class RingPcmPin : public PcmPin {
public:
    RingPcmPin(BaseFilter* filter, const wchar_t* name, media::PcmRing& ring, long sample_size);
    ~RingPcmPin() override;

protected:
    size_t NextSamples(uint8_t* out, size_t capacity) override;

private:
    media::PcmRing& ring_;
};

}  // namespace dshow
