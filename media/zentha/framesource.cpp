/*
 * Joins the live stream to the two pins. The video pin calls NextPicture, which lets the lag clock
 * decide whether the read should catch up; a read that runs out of data comes back through
 * OnEndOfData, which may post a notice to the host.
 */
#include "media/zentha/framesource.h"

#include <memory>
#include <new>

#include "media/zentha/framevideopin.h"
#include "media/zentha/tiling.h"
#include "suite/messages.h"

namespace zentha {

// {5B7C1E31-2D4A-4F6B-8C39-71E0A2D4C611}
static const CLSID kFrameSourceClsid = {0x5b7c1e31, 0x2d4a, 0x4f6b, {0x8c, 0x39, 0x71, 0xe0, 0xa2, 0xd4, 0xc6, 0x11}};

namespace {

int64_t NowMs() { return int64_t(GetTickCount64()); }

}  // namespace

com::ComPtr<FrameSource> FrameSource::Create(media::ByteSource& ring, uint32_t mask, int tile_width,
                                             int tile_height, const media::XvidLibrary& xvid) {
    com::ComPtr<FrameSource> f;
    try {
        f = com::ComPtr<FrameSource>::Adopt(new FrameSource(ring, mask));
        auto video = std::make_unique<FrameVideoPin>(f.Get(), mask, tile_width, tile_height, xvid);
        auto audio =
            std::make_unique<dshow::RingPcmPin>(f.Get(), L"Mpeg Audio Push", f->live_.ring(), kAudioSampleSize);
        // Plain pointers are kept before the pins are moved into the filter, which owns them from
        // then on. The order of the AddPin calls makes video pin 0 and audio pin 1.
        f->video_ = video.get();
        f->audio_ = audio.get();
        f->AddPin(std::move(video));
        f->AddPin(std::move(audio));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return f;
}

FrameSource::FrameSource(media::ByteSource& ring, uint32_t mask)
    : dshow::SourceFilter(kFrameSourceClsid), live_(ring, mask, *this), picture_channel_(kNoChannel) {}

// The base class holds the pins and is destroyed after this class's members, so they must go here,
// while the live stream they read from still exists.
FrameSource::~FrameSource() { DestroyPins(); }

size_t FrameSource::NextPicture(uint8_t* buf, size_t capacity, media::FRAME_HEADER* header) {
    const bool catch_up = lag_.Due(NowMs());
    const size_t n = live_.NextVideoFrame(buf, capacity, catch_up, header);
    // The clock is read again because the read may have waited; an empty read does not count as a
    // delivery.
    if (n > 0) lag_.Delivered(NowMs());
    return n;
}

void FrameSource::OnEndOfData() {
    HWND notify = notify_;
    if (!notify || aborted_) return;
    // Asked last, so a call without a window or while aborted does not use up the 100 ms gap.
    if (notice_.Due(NowMs())) PostMessageW(notify, WM_FRAME_END, 1, 0);
}

}  // namespace zentha
