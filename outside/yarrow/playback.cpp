// Remote playback (mode 2): a receiver thread drains the socket into the
// spool; the playback thread reads frames from it at the picture rate,
// pausing, stepping, jumping and changing speed on command.
#include <cstdio>
#include <vector>

#include "media/common/pacelog.h"

#include "outside/yarrow/player.h"
#include "outside/yarrow/socketsource.h"
#include "outside/yarrow/spool.h"

namespace yarrow {
namespace {

// Waiting this long for bytes that do not come ends the playback.
constexpr uint32_t kPlaybackStallMs = 10000;

}  // namespace

// Reads as fast as the socket delivers, whatever the playback speed or pause. A read of nothing
// without an end is simply tried again.
void Player::RunReceiver() {
    SocketSource source(setup_.socket, false, stop_, 0);
    std::vector<uint8_t> buf(16384);
    while (!stop_) {
        size_t n = source.Read(buf.data(), buf.size());
        if (n > 0)
            spool_->Append(buf.data(), n);
        else if (source.ended() != kNotEnded)
            break;
    }
    // Everything but an error is noted as a plain close. The playback thread posts this reason
    // only after it has read the spool to its end.
    spool_->Finish(source.ended() == kEndError ? kEndError : kEndClosed);
}

// Call with state_mutex_ held, for speed_. PAL starts at 40000 us: rate code 1 doubles it to
// 80000, then speed 4 gives 20000 and speed -2 gives 160000. The code is clamped to 0..8, which
// bounds the shift.
uint32_t Player::PictureIntervalUs() {
    uint64_t us = setup_.standard == 1 ? 1000000 / 30 : 1000000 / 25;
    int code = setup_.rate_code < 0 ? 0 : setup_.rate_code > 8 ? 8 : setup_.rate_code;
    us <<= code;
    int speed = speed_;  // under state_mutex_
    if (speed > 0)
        us /= uint64_t(speed);
    else if (speed < 0)
        us *= uint64_t(-speed);
    return uint32_t(us);
}

void Player::LogPace(std::chrono::steady_clock::time_point due, std::chrono::steady_clock::time_point went,
                     uint32_t spacing_us) {
    if (!media::PaceLogOn()) return;
    using std::chrono::microseconds;
    char who[24];
    std::snprintf(who, sizeof who, "yarrow-%d", setup_.handle);
    media::LogPicturePace(who, std::chrono::duration_cast<microseconds>(due.time_since_epoch()).count(),
                          std::chrono::duration_cast<microseconds>(went.time_since_epoch()).count(), spacing_us);
}

// Closing and jumps are tested before the clock, so neither waits for a due picture. The step
// count is only looked at here; OnFrame takes the step off when it shows the picture.
Player::Turn Player::WaitTurn() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(state_mutex_);
    for (;;) {
        if (stop_) return kQuit;
        if (jump_pending_) return kSkip;
        if (running_ && paused_ && steps_ > 0) {
            have_due_ = false;
            return kShow;  // a single step shows at once
        }
        if (running_ && !paused_) {
            Clock::time_point now = Clock::now();
            // After a pause or a hold-up the clock starts afresh.
            const bool fresh = !have_due_;
            const Clock::time_point scheduled = fresh ? now : due_;
            // Small delays are caught up, since due_ moves on from the schedule and not from now.
            // At 40 ms spacing, a picture due at 0 but ready at 100 goes at once, those due at 40
            // and 80 follow without a wait, and the next waits until 120. Beyond one second the
            // backlog is dropped.
            if (fresh || now > due_ + std::chrono::seconds(1)) due_ = now;
            have_due_ = true;
            if (now >= due_) {
                LogPace(scheduled, now, fresh ? 0 : due_spacing_us_);
                due_spacing_us_ = PictureIntervalUs();
                due_ += std::chrono::microseconds(due_spacing_us_);
                return kShow;
            }
            // A command may wake this early, so the loop tests the whole state again.
            cv_.wait_until(lock, due_);
            continue;
        }
        have_due_ = false;
        cv_.wait(lock);
    }
}

void Player::RunPlayback() {
    SpoolSource source(
        *spool_,
        [this] {
            std::lock_guard<std::mutex> lock(state_mutex_);
            return stop_ || jump_pending_;
        },
        kPlaybackStallMs);
    media::FrameReader reader(source);
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    uint8_t raw[media::kFrameHeaderSize];
    media::FRAME_HEADER h;
    bool want_key = false;

    while (!stop_) {
        {
            std::unique_lock<std::mutex> lock(state_mutex_);
            cv_.wait(lock, [&] { return stop_ || jump_pending_ || (running_ && (!paused_ || steps_ > 0)); });
            if (stop_) break;
            if (jump_pending_) {
                jump_pending_ = false;
                source.Seek(jump_to_);
                // Bytes the reader holds from the old position must go, or they would be joined to
                // those at the new one.
                reader.Clear();
                picture_.Restart();
                have_due_ = false;
                want_key = true;
                continue;
            }
        }

        if (reader.Next(&h, raw, payload.data(), payload.size()) != media::FrameReader::kFrame) {
            // Next also fails when its wait was interrupted, so the end and the stall are told
            // apart first; what remains goes back to the top of the loop.
            if (spool_->AtEnd(source.position())) {
                PostEnd(spool_->reason());
                break;
            }
            if (source.stalled()) {
                PostEnd(kEndStalled);
                break;
            }
            continue;  // a jump or a close
        }

        // A jump lands on the first key picture at or after its position.
        if (want_key && h.type != media::kFrameKey) continue;
        want_key = false;

        // Only video waits for the clock; other frames pass straight through, paced by the
        // pictures between them.
        if (media::IsVideoFrame(h.type)) {
            Turn turn = WaitTurn();
            if (turn == kQuit) break;
            if (turn == kSkip) continue;
        }
        OnFrame(h, raw, payload.data());
    }
}

}  // namespace yarrow
