// AM_MEDIA_TYPE helpers: deep copy, free, task-allocated copies for
// enumerators, and an owning wrapper.
#pragma once
#include <windows.h>
#include <dshow.h>

namespace dshow {

// Deep copy of src into dst (dst must not own a format block). The format
// block is allocated with CoTaskMemAlloc; E_OUTOFMEMORY leaves dst empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
// Frees the format block and the unknown of mt and zeroes them.
void FreeMediaType(AM_MEDIA_TYPE* mt);
// A task-allocated deep copy (IEnumMediaTypes::Next hands these out), or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);
// Frees a task-allocated media type and what it holds.
void DeleteMediaType(AM_MEDIA_TYPE* mt);

// True when every field that `partial` sets (a non-null GUID) matches `full`.
bool MatchesPartialType(const AM_MEDIA_TYPE& full, const AM_MEDIA_TYPE* partial);
// True when major type, subtype and format type are all set.
bool IsCompleteType(const AM_MEDIA_TYPE& mt);

// An owned AM_MEDIA_TYPE.
class MediaType {
public:
    MediaType();
    MediaType(const MediaType& o);
    explicit MediaType(const AM_MEDIA_TYPE& mt);
    ~MediaType();
    MediaType& operator=(const MediaType& o);

    HRESULT Set(const AM_MEDIA_TYPE& mt);
    void Clear();
    // Allocates a zeroed format block of n bytes of the given type.
    BYTE* AllocFormat(const GUID& format_type, ULONG n);

    AM_MEDIA_TYPE* get() { return &mt_; }
    const AM_MEDIA_TYPE* get() const { return &mt_; }
    const AM_MEDIA_TYPE& operator*() const { return mt_; }
    const AM_MEDIA_TYPE* operator->() const { return &mt_; }
    AM_MEDIA_TYPE* operator->() { return &mt_; }
    bool empty() const { return mt_.majortype == GUID_NULL; }

private:
    AM_MEDIA_TYPE mt_;
};

// Uncompressed 32-bit RGB video in a VIDEOINFOHEADER. A negative height
// describes a top-down picture. sample_size 0 means width * |height| * 4.
MediaType MakeRgb32VideoType(int width, int height, ULONG sample_size = 0);
// PCM audio in a WAVEFORMATEX.
MediaType MakePcmAudioType(DWORD rate, WORD bits, WORD channels);
// S_OK for PCM audio in a WAVEFORMATEX of that rate, size and channel count,
// S_FALSE for any other type, E_POINTER for none.
HRESULT CheckPcmAudioType(const AM_MEDIA_TYPE* mt, DWORD rate, WORD bits, WORD channels);

}  // namespace dshow
