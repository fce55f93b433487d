/*
 * Manages the memory behind AM_MEDIA_TYPE and builds or checks the video and audio types used by
 * the pins. The free functions define the ownership rule: a format block comes from CoTaskMemAlloc
 * and pUnk carries one reference. MediaType applies that rule to a member struct, with copying and
 * assignment going through Set and cleanup through FreeMediaType. The Make functions fill such a
 * wrapper, taking their format block from AllocFormat.
 */
#include "media/dshow/mediatype.h"

#include <cstring>
#include <cstdlib>
#include <mmreg.h>

namespace dshow {

HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    if (!dst || !src) return E_POINTER;
    *dst = *src;
    // The struct assignment has just copied src's pointer, so dst must get its own block or none,
    // or both would free the same memory. A size without a pointer, or a pointer without a size,
    // becomes an empty format.
    if (src->cbFormat && src->pbFormat) {
        dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
        if (!dst->pbFormat) {
            dst->cbFormat = 0;
            // No reference has been taken yet, so leaving the pointer would make a later
            // FreeMediaType release one that dst does not own.
            dst->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        dst->pbFormat = nullptr;
        dst->cbFormat = 0;
    }
    if (dst->pUnk) dst->pUnk->AddRef();
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    if (mt->pbFormat) CoTaskMemFree(mt->pbFormat);
    mt->pbFormat = nullptr;
    mt->cbFormat = 0;
    if (mt->pUnk) mt->pUnk->Release();
    mt->pUnk = nullptr;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt) return nullptr;
    if (FAILED(CopyMediaType(mt, src))) {
        // A failed copy leaves nothing owned inside mt, so only the struct itself is freed.
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    FreeMediaType(mt);
    CoTaskMemFree(mt);
}

// GUID_NULL acts as a wildcard. A partial type with only MEDIATYPE_Video set accepts any video
// subtype and format, and a null partial accepts everything.
bool MatchesPartialType(const AM_MEDIA_TYPE& full, const AM_MEDIA_TYPE* partial) {
    if (!partial) return true;
    if (partial->majortype != GUID_NULL && partial->majortype != full.majortype) return false;
    if (partial->subtype != GUID_NULL && partial->subtype != full.subtype) return false;
    if (partial->formattype != GUID_NULL && partial->formattype != full.formattype) return false;
    return true;
}

bool IsCompleteType(const AM_MEDIA_TYPE& mt) {
    return mt.majortype != GUID_NULL && mt.subtype != GUID_NULL && mt.formattype != GUID_NULL;
}

MediaType::MediaType() { std::memset(&mt_, 0, sizeof(mt_)); }

// Zeroes the struct first, because Set frees the old contents and would otherwise act on
// uninitialized pointers. A failed copy is not reported from here.
MediaType::MediaType(const MediaType& o) : MediaType() { Set(o.mt_); }

MediaType::MediaType(const AM_MEDIA_TYPE& mt) : MediaType() { Set(mt); }

MediaType::~MediaType() { FreeMediaType(&mt_); }

MediaType& MediaType::operator=(const MediaType& o) {
    if (this != &o) Set(o.mt_);
    return *this;
}

HRESULT MediaType::Set(const AM_MEDIA_TYPE& mt) {
    // Clearing first would destroy the source when it is this object's own struct.
    if (&mt == &mt_) return S_OK;
    Clear();
    return CopyMediaType(&mt_, &mt);
}

void MediaType::Clear() {
    FreeMediaType(&mt_);
    // FreeMediaType resets only the format block and pUnk; this also clears the GUIDs, so empty()
    // becomes true.
    std::memset(&mt_, 0, sizeof(mt_));
}

// Replaces any earlier block and returns a pointer that this object still owns, valid until the
// next AllocFormat, Set or Clear.
BYTE* MediaType::AllocFormat(const GUID& format_type, ULONG n) {
    if (mt_.pbFormat) CoTaskMemFree(mt_.pbFormat);
    mt_.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(n));
    if (!mt_.pbFormat) {
        mt_.cbFormat = 0;
        // Without a block the format type must not claim one; IsCompleteType then reports the type
        // as incomplete.
        mt_.formattype = GUID_NULL;
        return nullptr;
    }
    std::memset(mt_.pbFormat, 0, n);
    mt_.cbFormat = n;
    mt_.formattype = format_type;
    return mt_.pbFormat;
}

MediaType MakeRgb32VideoType(int width, int height, ULONG sample_size) {
    MediaType t;
    // The absolute value keeps a top-down height from spoiling the size: 640 by -480 gives 640 *
    // 480 * 4 = 1228800 bytes.
    if (sample_size == 0) sample_size = ULONG(width) * ULONG(std::abs(height)) * 4;
    t->majortype = MEDIATYPE_Video;
    t->subtype = MEDIASUBTYPE_RGB32;
    t->bFixedSizeSamples = TRUE;
    t->bTemporalCompression = FALSE;
    t->lSampleSize = sample_size;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(t.AllocFormat(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)));
    if (!vih) return t;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 32;
    vih->bmiHeader.biCompression = BI_RGB;
    vih->bmiHeader.biSizeImage = sample_size;
    return t;
}

MediaType MakePcmAudioType(DWORD rate, WORD bits, WORD channels) {
    MediaType t;
    t->majortype = MEDIATYPE_Audio;
    t->subtype = MEDIASUBTYPE_PCM;
    t->bFixedSizeSamples = TRUE;
    t->lSampleSize = WORD(channels * bits / 8);
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(t.AllocFormat(FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX)));
    if (!wf) return t;
    wf->wFormatTag = WAVE_FORMAT_PCM;
    wf->nChannels = channels;
    wf->nSamplesPerSec = rate;
    wf->wBitsPerSample = bits;
    // Bytes per frame across all channels: 16-bit mono gives 1 * 16 / 8 = 2, which at 8000 Hz
    // makes 16000 bytes per second.
    wf->nBlockAlign = WORD(channels * bits / 8);
    wf->nAvgBytesPerSec = rate * wf->nBlockAlign;
    wf->cbSize = 0;
    return t;
}

HRESULT CheckPcmAudioType(const AM_MEDIA_TYPE* mt, DWORD rate, WORD bits, WORD channels) {
    if (!mt) return E_POINTER;
    if (mt->majortype != MEDIATYPE_Audio || mt->subtype != MEDIASUBTYPE_PCM) return S_FALSE;
    // The block must hold a whole WAVEFORMATEX before the cast below may read it; a longer block
    // passes and its extra bytes are ignored.
    if (mt->formattype != FORMAT_WaveFormatEx || mt->cbFormat < sizeof(WAVEFORMATEX) || !mt->pbFormat) return S_FALSE;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    return (wf->nChannels == channels && wf->nSamplesPerSec == rate && wf->wBitsPerSample == bits) ? S_OK : S_FALSE;
}

}  // namespace dshow
