/*
 * Feeds the graph from the host's stream: core_ reads the frames, while this filter sets their
 * pace and passes events on to the host's window and the transform. For each picture the video pin
 * calls PacingDelay, MarkPictureStart and NextVideoFrame in that order; the first two share the
 * interval waited by and the last scheduled start. Jumps and seeks asked for while the stream is
 * aborted are kept until Resume.
 */
#include "media/brenvik/sourcepusher.h"

#include <cstdio>
#include <memory>
#include <new>

#include "media/brenvik/audiopin.h"
#include "media/brenvik/picturetransform.h"
#include "media/brenvik/speed.h"
#include "media/brenvik/videopin.h"
#include "media/common/fileclip.h"
#include "media/common/pacelog.h"

namespace brenvik {

// {8E3A5C21-6F0B-4C7E-9A44-3D1B7E5F0A11}
static const CLSID kSourcePusherClsid = {0x8e3a5c21, 0x6f0b, 0x4c7e, {0x9a, 0x44, 0x3d, 0x1b, 0x7e, 0x5f, 0x0a, 0x11}};

static_assert(kClipHeaderSize == BRENVIK_CLIP_HEAD_BYTES, "the clip's head as hosts know it");

com::ComPtr<SourcePusher> SourcePusher::Create(const DATA_CALLBACK& callbacks, int rate_level, int standard,
                                                 int resolution, media::DecoderEntryFn decoder) {
    com::ComPtr<SourcePusher> f;
    try {
        f = com::ComPtr<SourcePusher>::Adopt(new SourcePusher(callbacks, rate_level, standard));
        auto video = std::make_unique<VideoPin>(f.Get(), standard, resolution, decoder);
        auto audio = std::make_unique<AudioPin>(f.Get());
        // Plain pointers are taken before the pins are moved into the filter, which owns them from
        // then on.
        f->video_ = video.get();
        f->audio_ = audio.get();
        f->AddPin(std::move(video));
        f->AddPin(std::move(audio));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return f;
}

SourcePusher::SourcePusher(const DATA_CALLBACK& callbacks, int rate_level, int standard)
    : dshow::SourceFilter(kSourcePusherClsid),
      stream_(callbacks),
      core_(stream_, *this, rate_level),
      base_interval_(BaseIntervalMs(standard)),
      rate_interval_(RateIntervalMs(rate_level, standard)),
      interval_(rate_interval_) {}

// The pins point back to this filter, so they must go while stream_ and core_ still exist; the
// base class's destructor would run too late.
SourcePusher::~SourcePusher() { DestroyPins(); }

void SourcePusher::Attach(int player_index, PictureTransform* transform) {
    player_index_ = player_index;
    transform_ = transform;
    // The counted reference keeps the transform alive for as long as OnDisplayText may use the
    // plain pointer.
    transform_ref_ = com::ComPtr<IBaseFilter>::Share(transform);
    interval_ = rate_interval_;
}

void SourcePusher::SetSpeed(int factor) { interval_ = SpeedIntervalMs(interval_, rate_interval_, factor); }

bool SourcePusher::Jump(uint64_t position) {
    if (!stream_.aborted()) return core_.Jump(position);
    pending_move_ = Move::kJump;
    pending_to_ = position;
    return true;
}

bool SourcePusher::SeekToTime(uint32_t target) {
    if (!stream_.aborted()) return core_.SeekToTime(target);
    pending_move_ = Move::kSeek;
    pending_to_ = target;
    return true;
}

void SourcePusher::Resume(uint64_t total_length) {
    // The order matters: a seek starts from the total length, and the walk needs the host's
    // callbacks, which the abort mark holds back. The pending move is taken out first, so a later
    // Resume does not repeat it.
    core_.SetTotalLength(total_length);
    stream_.SetAborted(false);
    const Move move = pending_move_;
    pending_move_ = Move::kNone;
    if (move == Move::kJump) core_.Jump(pending_to_);
    if (move == Move::kSeek) core_.SeekToTime(pending_to_);
}

void SourcePusher::StartRecording(const RECORD_PARAM& param) {
    core_.StartRecording(std::make_unique<media::FileClip>(param.file), param.host, param.name);
}

int SourcePusher::PacingInterval() const {
    int interval = interval_;
    // Once the data has ended every picture request reads and reports again:
    // even unpaced, that happens at most once a base interval.
    if (data_ended_ && interval < base_interval_) interval = base_interval_;
    return interval;
}

DWORD SourcePusher::PacingDelay() {
    // Kept for MarkPictureStart, so that both work with the same interval even if the speed
    // changes during the wait.
    const int interval = waited_interval_ = PacingInterval();
    if (interval <= 0 || last_picture_tick_ == 0) return 0;
    // The signed difference survives a wrap of the tick count: a last start of 0xFFFFFFF0 plus 40
    // is due at 0x18, and at tick 0x08 that leaves 16 ms.
    const LONG ahead = LONG(last_picture_tick_ + DWORD(interval) - GetTickCount());
    return ahead > 0 ? DWORD(ahead) : 0;
}

void SourcePusher::MarkPictureStart() {
    // Pictures keep to their schedule rather than to the previous picture, so
    // a wait that ended late on a busy machine does not slow the whole play
    // down; a picture later than a whole interval starts a new schedule.
    const DWORD now = GetTickCount();
    const int interval = waited_interval_;
    DWORD start = now;
    DWORD due = now;
    const bool scheduled = interval > 0 && last_picture_tick_ != 0;
    if (scheduled) {
        due = last_picture_tick_ + DWORD(interval);
        // With a last start of 1000 and an interval of 40, a picture at 1055 is 15 late and counts
        // as started at 1040, so the next is due at 1080. One at 1090 is 50 late and restarts the
        // schedule there.
        const LONG late = LONG(now - due);
        if (late >= 0 && late < interval) start = due;
    }
    // 0 is kept for "no picture yet", so a start at tick 0 is stored as 1.
    last_picture_tick_ = start ? start : 1;
    if (media::PaceLogOn()) {
        char who[24];
        std::snprintf(who, sizeof who, "brenvik-%d", player_index_);
        // Ticks are milliseconds and the log gets thousandths of them, widened first so the
        // product cannot overflow. An unscheduled picture logs an interval of 0.
        media::LogPicturePace(who, int64_t(due) * 1000, int64_t(now) * 1000, int64_t(scheduled ? interval : 0) * 1000);
    }
}

size_t SourcePusher::NextVideoFrame(uint8_t* buf, size_t capacity) {
    size_t n = core_.NextVideoFrame(buf, capacity);
    // A frame after the end, for instance after a jump back, lifts the base-interval floor from
    // PacingInterval.
    if (n > 0) data_ended_ = false;
    return n;
}

void SourcePusher::OnEndOfData() {
    data_ended_ = true;
    // Read once, so that the test and the post use the same window. Posting does not wait for the
    // host's thread, which may itself be busy stopping the graph.
    HWND notify = notify_;
    if (notify && !stream_.aborted()) PostMessageW(notify, WM_PLAY_END, 1, LPARAM(player_index_));
}

void SourcePusher::OnClipCut() {
    HWND notify = notify_;
    // The same message as at the end of data, with BRENVIK_END_CLIP_CUT in place of the 1 sent
    // there.
    if (notify) PostMessageW(notify, WM_PLAY_END, BRENVIK_END_CLIP_CUT, LPARAM(player_index_));
}

void SourcePusher::OnDisplayText(int id, const char* text) {
    // Null until Attach; texts that come earlier are dropped.
    if (transform_) transform_->SetText(id, text);
}

}  // namespace brenvik
