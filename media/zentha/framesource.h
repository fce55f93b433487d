// "Mpeg Source Pusher" of the frame view: reads the interleaved stream from
// the receiver's ring, catches up when the pictures fall 400 ms behind, and
// feeds its pins "Mpeg Video Push" (pin 0) and "Mpeg Audio Push" (pin 1).
// The channel of the picture last handed out is what the tiling transform
// places.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "com/comptr.h"
#include "media/common/framereader.h"
#include "media/common/xvidlib.h"
#include "media/dshow/pcmpin.h"
#include "media/dshow/sourcefilter.h"
#include "media/zentha/endnotice.h"
#include "media/zentha/lagclock.h"
#include "media/zentha/livestream.h"

namespace zentha {

class FrameVideoPin;

class FrameSource : public dshow::SourceFilter, private LiveStream::Events {
public:
    // Null when out of memory.
    static constexpr long kAudioSampleSize = 2048;

    static com::ComPtr<FrameSource> Create(media::ByteSource& ring, uint32_t mask, int tile_width,
                                           int tile_height, const media::XvidLibrary& xvid);
    ~FrameSource() override;

    FrameVideoPin* video_pin() const { return video_; }
    dshow::PcmPin* audio_pin() const { return audio_; }

    void SetNotifyWindow(HWND notify) { notify_ = notify; }
    // While aborted no end-of-data notice goes out.
    void SetAborted(bool aborted) { aborted_ = aborted; }

    // Video pin side: the next picture's frame (0 when the data ended), the
    // catch-up decided by the lag of the pictures handed out before.
    size_t NextPicture(uint8_t* buf, size_t capacity, media::FRAME_HEADER* header);
    // The channel whose picture went out last, or kNoChannel when that
    // picture is none of the shown ones (or there was none).
    int picture_channel() const { return picture_channel_; }
    void SetPictureChannel(int channel) { picture_channel_ = channel; }

private:
    FrameSource(media::ByteSource& ring, uint32_t mask);
    void OnEndOfData() override;

    LiveStream live_;
    LagClock lag_;        // video thread only
    EndNotice notice_;    // video thread only (reads hold the source lock)
    FrameVideoPin* video_ = nullptr;
    dshow::PcmPin* audio_ = nullptr;
    std::atomic<HWND> notify_{nullptr};
    std::atomic<bool> aborted_{false};
    std::atomic<int> picture_channel_;
};

}  // namespace zentha
