// "Mpeg Picture Spliter": places each tile-sized picture into the mosaic of
// the shown channels (2 x 2, 3 x 3 or 4 x 4). Its one output buffer is the
// mosaic itself: only the tile of the picture's channel is written, and a
// picture of no shown channel sends the mosaic out unchanged. The mosaic goes
// to the renderer at most once a picture interval (40 ms): sixteen channels
// bring 400 pictures a second, and drawing the whole mosaic for each would
// hold the stream back; every picture is still placed, in the same buffer.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "com/comptr.h"
#include "media/dshow/lock.h"
#include "media/dshow/transformfilter.h"
#include "media/zentha/tiling.h"

namespace zentha {

class FrameSource;

class PictureSpliter : public dshow::TransformFilter {
public:
    // Null when out of memory.
    static com::ComPtr<PictureSpliter> Create(uint32_t mask, int tile_width, int tile_height, FrameSource* source);

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) override;
    HRESULT GetOutputType(int pos, dshow::MediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    // After a stop the allocator's memory is new: the next mosaic starts black.
    STDMETHODIMP Stop() override;

    const TileMosaic& tiles() const { return tiles_; }
    static constexpr DWORD kShowIntervalMs = 40;

    // Pictures placed into the mosaic, and mosaics sent to the renderer, so
    // far (for benchmarks and tests).
    uint64_t placed() const { return placed_; }
    uint64_t shown() const { return shown_; }

private:
    PictureSpliter(uint32_t mask, int tile_width, int tile_height, FrameSource* source);

    dshow::CritSec spliter_lock_;
    TileMosaic tiles_;
    com::ComPtr<IBaseFilter> source_ref_;
    FrameSource* source_;
    bool fresh_ = true;
    DWORD last_shown_ = 0;
    std::atomic<uint64_t> placed_{0};
    std::atomic<uint64_t> shown_{0};
};

}  // namespace zentha
