// "Mpeg Picture Transform": passes each RGB picture on, with the on-screen
// display drawn in, and captures a picture for a snapshot on request.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "com/comptr.h"
#include "media/dshow/lock.h"
#include "media/brenvik/osdsurface.h"
#include "media/brenvik/picturebits.h"
#include "media/dshow/transformfilter.h"

namespace brenvik {

class PictureTransform : public dshow::TransformFilter {
public:
    // Null when out of memory.
    static com::ComPtr<PictureTransform> Create(int standard, int resolution);

    HRESULT CheckInputType(const AM_MEDIA_TYPE* mt) override;
    HRESULT CheckTransform(const AM_MEDIA_TYPE* in, const AM_MEDIA_TYPE* out) override;
    HRESULT GetOutputType(int pos, dshow::MediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, const ALLOCATOR_PROPERTIES& request) override;
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    // The picture held for a snapshot is copied out here, before its
    // allocator is decommitted for good.
    STDMETHODIMP Stop() override;

    // Display text id 2 is the bit rate, 4 text A, 8 text B, any other the
    // time. Texts keep at most 63 characters.
    void SetText(int id, const char* text);
    void SetMask(int mask);
    void SetCaptionText(const char* text);
    void SetCaptionFlag(int on);
    // Writes a picture to file as a BMP: the next one to pass when
    // wait_for_next, else (or when none passes within wait_ms) the last one
    // that passed. 0, or BRENVIK_SNAPSHOT_TIMEOUT (nothing written) when no
    // picture has passed yet, or BRENVIK_SNAPSHOT_WRITE_FAILED.
    int Snapshot(HANDLE file, bool wait_for_next, DWORD wait_ms);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    PictureTransform(int standard, int resolution);
    void DrawDisplay(const PictureBuffer& picture);

    dshow::CritSec transform_lock_;
    int width_;
    int height_;
    int mask_ = 0;
    char texts_[kOsdTextCount][64] = {};
    int caption_on_ = 0;
    std::unique_ptr<OsdSurface> surface_;
    // What the surface holds: it is drawn again only when the texts change.
    bool surface_drawn_ = false;
    int drawn_mask_ = 0;
    int drawn_caption_ = 0;
    char drawn_texts_[kOsdTextCount][64] = {};
    // 1 while a snapshot is wanted; the streaming thread clears it.
    std::atomic<int> snapshot_request_{0};
    // The last picture that passed, as shown: a paused player's snapshot.
    // While the graph runs or pauses it is the last output sample itself,
    // held by reference (the allocator has a second buffer for the next
    // one); it is copied only when a snapshot is taken or the graph stops.
    com::ComPtr<IMediaSample> held_;
    PictureBuffer held_picture_ = {};
    ::brenvik::Snapshot last_picture_;
};

}  // namespace brenvik
