/*
 * Copies each video picture from the input sample to the output sample, draws the on-screen
 * display over the copy and remembers the result for snapshots. The type checks accept only RGB24
 * and RGB32 and make the output format equal the input's, because no conversion is done.
 * Transform, the setters, Snapshot and Stop share the texts, the mask and the held picture under
 * transform_lock_. Transform keeps a reference to the last output sample, and Stop swaps it for a
 * private copy.
 */
#include "media/brenvik/picturetransform.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/outfile.h"
#include "media/brenvik/brenvik.h"
#include "media/brenvik/speed.h"
#include "media/brenvik/videopin.h"

namespace brenvik {

// {8E3A5C22-6F0B-4C7E-9A44-3D1B7E5F0A11}
static const CLSID kPictureTransformClsid = {0x8e3a5c22, 0x6f0b, 0x4c7e,
                                             {0x9a, 0x44, 0x3d, 0x1b, 0x7e, 0x5f, 0x0a, 0x11}};

namespace {

// Null gives an empty text. Bytes behind the terminator keep their old values, and DrawDisplay
// compares the whole arrays, so a leftover tail can cost a needless redraw but cannot hide a
// changed text.
void CopyText(char (&to)[64], const char* from) {
    size_t n = 0;
    if (from)
        while (n < sizeof(to) - 1 && from[n] != 0) ++n;
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

// The result points into mt's own format block, so it is usable only as long as mt keeps that
// block.
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE* mt) {
    if (mt->formattype != FORMAT_VideoInfo || !mt->pbFormat || mt->cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
}

}  // namespace

com::ComPtr<PictureTransform> PictureTransform::Create(int standard, int resolution) {
    try {
        auto t = com::ComPtr<PictureTransform>::Adopt(new PictureTransform(standard, resolution));
        // Made after the filter because it needs the width and height the constructor sets; a
        // failed allocation in either step ends in the catch below.
        t->surface_ = std::make_unique<OsdSurface>(t->width_, t->height_, CharWidthFor(resolution));
        return t;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PictureTransform::PictureTransform(int standard, int resolution)
    : dshow::TransformFilter(kPictureTransformClsid, L"XForm In", L"XForm Out"),
      width_(PictureWidth(resolution)),
      height_(PictureHeight(standard)) {}

HRESULT PictureTransform::CheckInputType(const AM_MEDIA_TYPE* mt) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    const VIDEOINFOHEADER* vih = VideoInfo(mt);
    if (!vih) return E_INVALIDARG;
    // Subtype and bit count must agree: RGB32 with a biBitCount of 24 is refused, since Transform
    // later describes the picture by the bit count alone.
    WORD bpp = vih->bmiHeader.biBitCount;
    if (mt->subtype == MEDIASUBTYPE_RGB32 && bpp == 32) return S_OK;
    if (mt->subtype == MEDIASUBTYPE_RGB24 && bpp == 24) return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT PictureTransform::CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) {
    HRESULT hr = CheckInputType(in);
    if (hr != S_OK) return hr;
    if (!out) return E_POINTER;
    // The bytes are passed on unconverted, so the formats must match to the byte. Comparing
    // cbFormat first keeps memcmp within both blocks.
    if (out->majortype != in->majortype || out->subtype != in->subtype || out->formattype != in->formattype ||
        out->cbFormat != in->cbFormat || std::memcmp(out->pbFormat, in->pbFormat, in->cbFormat) != 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT PictureTransform::GetOutputType(int pos, dshow::MediaType* mt) {
    if (!input()->IsConnected()) return E_UNEXPECTED;
    if (pos < 0) return E_INVALIDARG;
    // Position 0, the input's own type, is the whole list.
    if (pos > 0) return VFW_S_NO_MORE_ITEMS;
    return mt->Set(*input()->media_type());
}

HRESULT PictureTransform::DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES&) {
    if (!input()->IsConnected()) return E_UNEXPECTED;
    // Transform keeps one output sample referenced after delivery, and that buffer cannot be
    // reused until it is released. With a single buffer the next picture would wait for it without
    // end.
    return dshow::OutputPin::SetBuffers(alloc, 2, long(input()->media_type()->lSampleSize) * 2);
}

HRESULT PictureTransform::Transform(IMediaSample* in, IMediaSample* out) {
    HRESULT hr = CopySample(in, out);
    if (FAILED(hr)) return hr;

    // The picture's own format: a changed type rides on the sample.
    dshow::MediaType type(*output()->media_type());
    // GetMediaType answers S_OK only when the type has changed, and the caller must then free what
    // it gets.
    AM_MEDIA_TYPE* changed = nullptr;
    if (out->GetMediaType(&changed) == S_OK && changed) {
        type.Set(*changed);
        dshow::DeleteMediaType(changed);
    }
    const VIDEOINFOHEADER* vih = VideoInfo(type.get());
    BYTE* bits = nullptr;
    // A picture that cannot be described still goes on, without the display, and the picture held
    // before it stays the snapshot's source.
    if (!vih || FAILED(out->GetPointer(&bits))) return S_OK;
    PictureBuffer picture = {bits, size_t(out->GetActualDataLength()), int(vih->bmiHeader.biWidth),
                             std::abs(int(vih->bmiHeader.biHeight)), int(vih->bmiHeader.biBitCount)};

    // Taken only after the copy, so that a setter does not wait while a whole picture is copied.
    dshow::ScopedLock l(transform_lock_);
    if (mask_ != 0) DrawDisplay(picture);
    // Held after drawing, so a snapshot includes the display. The reference keeps the buffer that
    // held_picture_.bits points into; the two must change together under the lock.
    held_ = com::ComPtr<IMediaSample>::Share(out);
    held_picture_ = picture;
    // Cleared last: when Snapshot sees the 0 and gets the lock, this picture is already in held_.
    snapshot_request_ = 0;
    return S_OK;
}

STDMETHODIMP PictureTransform::Stop() {
    // Called without transform_lock_, which a Transform under way needs to finish its picture.
    HRESULT hr = dshow::TransformFilter::Stop();
    dshow::ScopedLock l(transform_lock_);
    if (held_) {
        CaptureSnapshot(held_picture_, held_picture_.size, &last_picture_);
        held_.Reset();
    }
    return hr;
}

// Transform calls this with transform_lock_ held. The surface is redrawn only when the mask,
// caption flag or texts differ from what it shows, but it is laid over every picture, because each
// one arrives as a fresh copy without the display.
void PictureTransform::DrawDisplay(const PictureBuffer& picture) {
    if (!surface_ || !surface_->ok()) return;
    if (picture.bits_per_pixel != 24 && picture.bits_per_pixel != 32) return;
    if (!surface_drawn_ || drawn_mask_ != mask_ || drawn_caption_ != caption_on_ ||
        std::memcmp(drawn_texts_, texts_, sizeof texts_) != 0) {
        const char* texts[kOsdTextCount];
        for (int i = 0; i < kOsdTextCount; ++i) texts[i] = texts_[i];
        surface_->Draw(mask_, texts, caption_on_ != 0);
        surface_drawn_ = true;
        drawn_mask_ = mask_;
        drawn_caption_ = caption_on_;
        std::memcpy(drawn_texts_, texts_, sizeof texts_);
    }
    OverlaySurface(surface_->Pixels(picture.bits_per_pixel), picture);
}

void PictureTransform::SetText(int id, const char* text) {
    dshow::ScopedLock l(transform_lock_);
    switch (id) {
        case 2: CopyText(texts_[kOsdRate], text); break;
        case 4: CopyText(texts_[kOsdTextA], text); break;
        case 8: CopyText(texts_[kOsdTextB], text); break;
        default: CopyText(texts_[kOsdTime], text); break;
    }
}

// A mask of 0 turns off the caption too, since Transform then skips DrawDisplay altogether.
void PictureTransform::SetMask(int mask) {
    dshow::ScopedLock l(transform_lock_);
    mask_ = mask;
}

void PictureTransform::SetCaptionText(const char* text) {
    dshow::ScopedLock l(transform_lock_);
    CopyText(texts_[kOsdCaption], text);
}

void PictureTransform::SetCaptionFlag(int on) {
    dshow::ScopedLock l(transform_lock_);
    caption_on_ = on;
}

int PictureTransform::Snapshot(HANDLE file, bool wait_for_next, DWORD wait_ms) {
    if (wait_for_next) {
        snapshot_request_ = 1;
        // The unsigned subtraction stays right when the tick count wraps. Sleeping in steps of up
        // to 100 ms can overrun the limit a little: with 1080, the last sleep may end near 1100.
        DWORD start = GetTickCount();
        while (snapshot_request_ != 0 && GetTickCount() - start < wait_ms) Sleep(wait_ms < 100 ? wait_ms : 100);
        snapshot_request_ = 0;
    }
    ::brenvik::Snapshot shot;
    {
        // The pixels are copied under the lock so that Transform cannot replace the sample
        // meanwhile. The file is written after the lock is gone, so a slow disk does not hold up
        // the pictures.
        dshow::ScopedLock l(transform_lock_);
        if (held_)
            CaptureSnapshot(held_picture_, held_picture_.size, &shot);
        else if (!last_picture_.bits.empty())
            shot = last_picture_;
        else
            return BRENVIK_SNAPSHOT_TIMEOUT;
    }
    uint8_t header[kBmpHeaderSize];
    BuildBmpHeader(shot.width, shot.height, shot.bits_per_pixel, uint32_t(shot.bits.size()), header);
    // A picture the disk did not take whole is no snapshot.
    const bool whole = base::WriteToHandle(file, header, sizeof(header)) == sizeof(header) &&
                       base::WriteToHandle(file, shot.bits.data(), shot.bits.size()) == shot.bits.size();
    return whole ? 0 : BRENVIK_SNAPSHOT_WRITE_FAILED;
}

}  // namespace brenvik
