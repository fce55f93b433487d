// "Mpeg Video Push" of the frame view: each picture of a shown channel
// through that channel's own Xvid decoder into a tile-sized bottom-up RGB32
// sample, handed out as soon as it is read (live: no time stamps).
#pragma once
#include <cstdint>
#include <memory>

#include "media/common/xvidlib.h"
#include "media/dshow/lock.h"
#include "media/dshow/sourcepin.h"
#include "media/zentha/mosaicplayer.h"

namespace zentha {

class FrameSource;

class FrameVideoPin : public dshow::SourcePin {
public:
    static constexpr long kSampleSize = 2097152;

    FrameVideoPin(FrameSource* source, uint32_t mask, int tile_width, int tile_height,
                  const media::XvidLibrary& xvid);
    ~FrameVideoPin() override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override;

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    FrameSource* source_;
    dshow::CritSec pin_lock_;
    int width_;
    int height_;
    std::unique_ptr<uint8_t[]> frame_;
    MosaicPlayer decoders_;  // its decoding half: one decoder per shown channel
};

}  // namespace zentha
