// "Mpeg Video Push": one decoded RGB32 picture per sample, paced by the
// source, shown on arrival (no time stamps).
#pragma once
#include <memory>

#include "media/common/decoder_api.h"
#include "media/dshow/lock.h"
#include "media/common/picturedecoder.h"
#include "media/dshow/sourcepin.h"

namespace brenvik {

class SourcePusher;

class VideoPin : public dshow::SourcePin {
public:
    static constexpr long kSampleSize = 2097152;

    VideoPin(SourcePusher* source, int standard, int resolution, media::DecoderEntryFn decoder);
    ~VideoPin() override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetMediaType(int pos, dshow::MediaType* mt) override;

    int width() const { return width_; }
    int height() const { return height_; }

protected:
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT FillBuffer(IMediaSample* sample) override;

private:
    SourcePusher* source_;
    dshow::CritSec pin_lock_;
    int width_;
    int height_;
    std::unique_ptr<uint8_t[]> frame_;  // compressed frame
    media::PictureDecoder decoder_;
};

// Picture size of a player: 352 or 704 wide by resolution (0 or 1), 288 high
// for PAL and 240 for NTSC.
int PictureWidth(int resolution);
int PictureHeight(int standard);

}  // namespace brenvik
