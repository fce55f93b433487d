/*
 * Fills each sample with one decoded RGB32 picture. FillBuffer waits as long as the source asks,
 * fetches a compressed frame from it into frame_ and has decoder_ expand that into the sample's
 * memory. The picture size is fixed at construction, and the offered media type and the decoder
 * both use it.
 */
#include "media/brenvik/videopin.h"

#include "media/common/frame.h"
#include "media/brenvik/sourcepusher.h"
#include "media/brenvik/speed.h"

namespace brenvik {

int PictureWidth(int resolution) { return resolution == 1 ? 704 : 352; }
int PictureHeight(int standard) { return standard == kStandardNtsc ? 240 : 288; }

VideoPin::VideoPin(SourcePusher* source, int standard, int resolution, media::DecoderEntryFn decoder)
    : dshow::SourcePin(source, L"Mpeg Video Push"),
      source_(source),
      width_(PictureWidth(resolution)),
      height_(PictureHeight(standard)),
      frame_(new uint8_t[media::kFrameBufferSize]),
      decoder_(decoder, width_, height_) {}

// Stopped here, while the members FillBuffer uses still exist.
VideoPin::~VideoPin() { StopStreaming(); }

HRESULT VideoPin::CheckMediaType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    return (mt->pbFormat && mt->cbFormat > 0) ? S_OK : S_FALSE;
}

HRESULT VideoPin::GetMediaType(int pos, dshow::MediaType* mt) {
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = dshow::MakeRgb32VideoType(width_, height_, ULONG(kSampleSize));
    return mt->empty() ? E_OUTOFMEMORY : S_OK;
}

HRESULT VideoPin::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    // With a single buffer, a sample sent without a new frame still holds the last picture.
    return SetBuffers(alloc, 1, kSampleSize);
}

HRESULT VideoPin::FillBuffer(IMediaSample* sample) {
    DWORD wait = source_->PacingDelay();
    // A stop during the wait leaves before a picture is marked or a frame is taken from the
    // stream.
    if (wait > 0 && !WaitUnlessStopped(wait)) return S_FALSE;
    source_->MarkPictureStart();

    // Locked only after the wait, so pacing does not hold up other users of pin_lock_.
    dshow::ScopedLock l(pin_lock_);
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits))) return E_UNEXPECTED;
    const size_t picture = decoder_.picture_bytes();
    const size_t room = size_t(sample->GetSize());
    size_t n = source_->NextVideoFrame(frame_.get(), media::kFrameBufferSize);
    // Without a frame the sample goes out as it is: the last picture again.
    if (n > 0) decoder_.Decode(frame_.get(), n, bits, room);
    sample->SetActualDataLength(long(picture <= room ? picture : room));
    sample->SetTime(nullptr, nullptr);
    sample->SetSyncPoint(TRUE);
    return S_OK;
}

}  // namespace brenvik
