/*
 * Turns the source's next picture into one RGB32 sample. FillBuffer reads a frame, decodes it with
 * its channel's decoder and tells the source which channel the sample shows, so that the transform
 * can place it. A picture that is not decoded, or no picture at all, is marked kNoChannel.
 */
#include "media/zentha/framevideopin.h"

#include "media/common/frame.h"
#include "media/zentha/endnotice.h"
#include "media/zentha/framesource.h"
#include "media/zentha/tiling.h"
#include "media/zentha/xviddecoder.h"

namespace zentha {

FrameVideoPin::FrameVideoPin(FrameSource* source, uint32_t mask, int tile_width, int tile_height,
                             const media::XvidLibrary& xvid)
    : dshow::SourcePin(source, L"Mpeg Video Push"),
      source_(source),
      width_(tile_width),
      height_(tile_height),
      frame_(new uint8_t[media::kFrameBufferSize]),
      decoders_(mask, tile_width, tile_height, XvidDecoders(xvid)) {}

// Streaming ends here, while the frame buffer and decoders that FillBuffer uses still exist.
FrameVideoPin::~FrameVideoPin() { StopStreaming(); }

HRESULT FrameVideoPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    return (mt->pbFormat && mt->cbFormat > 0) ? S_OK : S_FALSE;
}

HRESULT FrameVideoPin::GetMediaType(int pos, dshow::MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = dshow::MakeRgb32VideoType(width_, height_, ULONG(kSampleSize));
    return mt->empty() ? E_OUTOFMEMORY : S_OK;
}

HRESULT FrameVideoPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    // One buffer is enough for the largest tile: 704 x 288 x 4 is 811008 bytes.
    return SetBuffers(alloc, 1, kSampleSize);
}

HRESULT FrameVideoPin::FillBuffer(IMediaSample* sample) {
    dshow::ScopedLock l(pin_lock_);
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits))) return E_UNEXPECTED;
    const size_t room = size_t(sample->GetSize());
    const size_t picture = size_t(width_) * size_t(height_) * 4;
    media::FRAME_HEADER h;
    const size_t n = source_->NextPicture(frame_.get(), media::kFrameBufferSize, &h);
    int channel = kNoChannel;
    if (n > 0 && decoders_.Picture(int(h.channel), frame_.get(), n, bits, room)) channel = int(h.channel);
    // Set before returning, because the sample goes downstream only afterwards and the transform
    // then looks the channel up.
    source_->SetPictureChannel(channel);
    // Once the data has ended every request reads (and notifies) again: not
    // more often than the notice may go out.
    if (n == 0 && !WaitUnlessStopped(DWORD(EndNotice::kGapMs))) return S_FALSE;
    // The length is the picture's and not the buffer's: 352 x 288 gives 405504 bytes, cut to the
    // room if the sample is smaller.
    sample->SetActualDataLength(long(picture <= room ? picture : room));
    sample->SetTime(nullptr, nullptr);
    sample->SetSyncPoint(TRUE);
    return S_OK;
}

}  // namespace zentha
