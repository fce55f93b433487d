// "Mpeg Source Pusher": the head of a player's graph. Reads the host's stream
// through StreamCore, paces the pictures and feeds its two pins, "Mpeg Video
// Push" (pin 0) and "Mpeg Audio Push" (pin 1).
#pragma once
#include <windows.h>

#include <atomic>

#include "media/brenvik/brenvik.h"
#include "com/comptr.h"
#include "media/common/decoder_api.h"
#include "media/brenvik/hoststream.h"
#include "media/dshow/sourcefilter.h"
#include "media/brenvik/streamcore.h"

namespace brenvik {

class PictureTransform;
class VideoPin;
class AudioPin;

class SourcePusher : public dshow::SourceFilter, private StreamEvents {
public:
    // Null when out of memory.
    static com::ComPtr<SourcePusher> Create(const DATA_CALLBACK& callbacks, int rate_level, int standard,
                                              int resolution, media::DecoderEntryFn decoder);
    ~SourcePusher() override;

    VideoPin* video_pin() const { return video_; }
    AudioPin* audio_pin() const { return audio_; }

    // Player index for WM_PLAY_END and the transform for the display texts.
    void Attach(int player_index, PictureTransform* transform);
    void SetNotifyWindow(HWND notify) { notify_ = notify; }
    void SetTotalLength(uint32_t n) { core_.SetTotalLength(n); }
    // While aborted the host's callbacks are not called and nothing is posted.
    void SetAborted(bool aborted) { stream_.SetAborted(aborted); }

    void SetSpeed(int factor);
    int interval_ms() const { return interval_; }
    int base_interval_ms() const { return base_interval_; }
    // While stopped the host's stream is not read: the last jump or seek
    // asked for then is carried out by Resume, and taken (true) at once.
    bool Jump(uint64_t position);
    bool SeekToTime(uint32_t target);
    // Command 0: the total length, the abort mark cleared, then the jump or
    // seek asked for while stopped.
    void Resume(uint64_t total_length);
    void StartRecording(const RECORD_PARAM& param);
    void StopRecording() { core_.StopRecording(); }
    uint32_t CurrentTime() { return core_.CurrentTime(); }

    // Video pin side: how long to wait before the next picture (0: none), then
    // the picture's start, then its frame (0: none, the data has ended). A
    // speed change during the wait applies from the picture after: this one
    // keeps the due time it waited for.
    DWORD PacingDelay();
    void MarkPictureStart();
    size_t NextVideoFrame(uint8_t* buf, size_t capacity);
    media::PcmRing& ring() { return core_.ring(); }

private:
    SourcePusher(const DATA_CALLBACK& callbacks, int rate_level, int standard);
    int PacingInterval() const;
    void OnEndOfData() override;
    void OnDisplayText(int id, const char* text) override;
    void OnClipCut() override;

    HostStream stream_;
    StreamCore core_;
    VideoPin* video_ = nullptr;
    AudioPin* audio_ = nullptr;
    int player_index_ = 0;
    std::atomic<HWND> notify_{nullptr};
    com::ComPtr<IBaseFilter> transform_ref_;
    PictureTransform* transform_ = nullptr;
    const int base_interval_;
    const int rate_interval_;
    std::atomic<int> interval_;
    DWORD last_picture_tick_ = 0;  // the last picture's scheduled start; 0: none yet
    int waited_interval_ = 0;      // the interval the picture under way waited by
    std::atomic<bool> data_ended_{false};
    enum class Move { kNone, kJump, kSeek };
    Move pending_move_ = Move::kNone;  // host thread only
    uint64_t pending_to_ = 0;
};

}  // namespace brenvik
