/*
 * Negotiates RGB32 tile pictures in and one larger RGB32 mosaic out, then copies each picture into
 * its tile. The picture's channel does not come with the sample but is asked from the source
 * filter during Transform. The mosaic lives in the output buffer from one call to the next, and
 * spliter_lock_ guards the flags that say when it must be blacked and when it was last sent on.
 */
#include "media/zentha/picturespliter.h"

#include <cstring>
#include <new>

#include "media/zentha/framesource.h"

namespace zentha {

// {5B7C1E32-2D4A-4F6B-8C39-71E0A2D4C611}
static const CLSID kPictureSpliterClsid = {0x5b7c1e32, 0x2d4a, 0x4f6b,
                                           {0x8c, 0x39, 0x71, 0xe0, 0xa2, 0xd4, 0xc6, 0x11}};

namespace {

const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE* mt) {
    // The size check comes before the cast, so callers can read every VIDEOINFOHEADER field of a
    // non-null result.
    if (mt->formattype != FORMAT_VideoInfo || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
}

}  // namespace

com::ComPtr<PictureSpliter> PictureSpliter::Create(uint32_t mask, int tile_width, int tile_height,
                                                   FrameSource* source) {
    try {
        return com::ComPtr<PictureSpliter>::Adopt(new PictureSpliter(mask, tile_width, tile_height, source));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PictureSpliter::PictureSpliter(uint32_t mask, int tile_width, int tile_height, FrameSource* source)
    : dshow::TransformFilter(kPictureSpliterClsid, L"XForm In", L"XForm Out"),
      tiles_(mask, tile_width, tile_height),
      source_ref_(com::ComPtr<IBaseFilter>::Share(source)),
      source_(source) {}

HRESULT PictureSpliter::CheckInputType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    const VIDEOINFOHEADER* vih = VideoInfo(mt);
    if (!vih) return E_INVALIDARG;
    if (mt->subtype == MEDIASUBTYPE_RGB32 && vih->bmiHeader.biBitCount == 32) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PictureSpliter::CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) {
    HRESULT hr = CheckInputType(in);
    if (hr != S_OK) return hr;
    if (!out) return E_POINTER;
    const VIDEOINFOHEADER* vih = VideoInfo(out);
    // A positive biHeight means bottom-up rows, the only order TileMosaic writes.
    return vih && vih->bmiHeader.biHeight > 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PictureSpliter::GetOutputType(int pos, dshow::MediaType* mt) {
    if (!input()->IsConnected()) return E_UNEXPECTED;
    if (pos < 0) return E_INVALIDARG;
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    HRESULT hr = mt->Set(*input()->media_type());
    if (FAILED(hr)) return hr;
    if (mt->get()->formattype != FORMAT_VideoInfo || mt->get()->cbFormat < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->get()->pbFormat);
    // The rectangles copied from the input describe a single tile; empty ones stand for the whole
    // picture.
    SetRectEmpty(&vih->rcSource);
    SetRectEmpty(&vih->rcTarget);
    vih->bmiHeader.biWidth = tiles_.width();
    vih->bmiHeader.biHeight = tiles_.height();
    // Four channels of 352 x 288 give 704 x 576 x 4 = 1622016 bytes.
    vih->bmiHeader.biSizeImage = DWORD(size_t(tiles_.width()) * size_t(tiles_.height()) * 4);
    mt->get()->lSampleSize = vih->bmiHeader.biSizeImage;
    return S_OK;
}

HRESULT PictureSpliter::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    // There must be just one buffer: Transform writes a single tile and relies on the others still
    // being there from earlier calls.
    return dshow::OutputPin::SetBuffers(alloc, 1, long(tiles_.mosaic_bytes() * 2));
}

HRESULT PictureSpliter::Transform(IMediaSample* in, IMediaSample* out) {
    HRESULT hr = CopySampleMarks(in, out);
    if (FAILED(hr)) return hr;
    BYTE* mosaic = nullptr;
    BYTE* picture = nullptr;
    if (FAILED(out->GetPointer(&mosaic)) || FAILED(in->GetPointer(&picture))) return E_UNEXPECTED;
    const size_t size = size_t(out->GetSize());
    if (size < tiles_.mosaic_bytes()) return E_UNEXPECTED;

    dshow::ScopedLock l(spliter_lock_);
    // Black is written once per run; clearing on each call would wipe the other channels' tiles.
    if (fresh_) {
        std::memset(mosaic, 0, tiles_.mosaic_bytes());
        fresh_ = false;
    }
    const int channel = source_->picture_channel();
    const long length = in->GetActualDataLength();
    if (channel != kNoChannel && length > 0 && tiles_.Place(channel, picture, size_t(length), mosaic, size))
        ++placed_;
    out->SetActualDataLength(long(tiles_.mosaic_bytes()));
    const DWORD now = GetTickCount();
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, so
    // S_FALSE holds this mosaic back. The tile is already placed and goes out with a later one.
    if (shown_ > 0 && now - last_shown_ < kShowIntervalMs) return S_FALSE;
    last_shown_ = now;
    ++shown_;
    return S_OK;
}

STDMETHODIMP PictureSpliter::Stop() {
    HRESULT hr = dshow::TransformFilter::Stop();
    dshow::ScopedLock l(spliter_lock_);
    // Set after the base has stopped; set earlier, a Transform still under way could clear it
    // again. With shown_ back at 0, the next run's first mosaic goes out without waiting for the
    // interval.
    fresh_ = true;
    shown_ = 0;
    return hr;
}

}  // namespace zentha
