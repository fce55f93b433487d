// The numbered player commands of YarrowerSendCommand.
#include <cstring>
#include <string>

#include "outside/yarrow/player.h"
#include "outside/yarrow/spool.h"
#include "outside/yarrow/yarrow.h"

namespace yarrow {
namespace {

// Longer text is cut here, and no byte beyond this count is read while looking for the terminator.
constexpr size_t kMaxText = 255;

std::string TextArgument(INT_PTR argument) {
    const char* p = reinterpret_cast<const char*>(argument);
    if (p == nullptr) return std::string();
    size_t n = 0;
    while (n < kMaxText && p[n] != '\0') ++n;
    return std::string(p, n);
}

// Forward speeds start at 1, backward ones at -2; 0 and -1 are refused.
bool KnownSpeed(INT_PTR f) {
    switch (f) {
        case 1: case 2: case 4: case 8: case 16:
        case -2: case -4: case -8: case -16:
            return true;
    }
    return false;
}

}  // namespace

// Looks for a picture every 20 ms, for about kSnapshotWaitMs at most, and stops early once the
// player is not running. The lock covers only the reading of the flags, not the sleep, so other
// commands get through meanwhile. WriteBmp is tried in any case and decides the result.
int Player::Snapshot(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return 0;
    // A player that has just started may be a moment away from its first picture.
    for (int i = 0; i < kSnapshotWaitMs / 20 && !picture_.HasPicture(); ++i) {
        bool running;
        {
            std::lock_guard<std::mutex> lock(state_mutex_);
            running = running_ && !ended_;
        }
        if (!running || stop_) break;
        Sleep(20);
    }
    return picture_.WriteBmp(file) ? 1 : 0;
}

// The code decides whether argument is a number, a text pointer, a handle or unused. Play state
// changes under state_mutex_ and the overlay under overlay_mutex_; changes to running, pausing,
// position or speed also wake whoever waits on cv_. Many commands return 0 on success too, as does
// an unknown code, so 0 alone does not tell a failure.
int Player::Command(int code, INT_PTR argument) {
    switch (code) {
        case kCmdRun: {
            std::lock_guard<std::mutex> lock(state_mutex_);
            // An argument of 0 leaves the known total as it is.
            if (setup_.mode == kModePlayback && argument != 0) {
                total_ = uint32_t(argument);
                if (spool_) spool_->SetTotal(total_);
            }
            running_ = true;
            paused_ = false;
            // Steps still outstanding from a pause are dropped, here and on stop.
            steps_ = 0;
            cv_.notify_all();
            return 0;
        }
        case kCmdStop: {
            {
                // The inner block releases the lock before the picture is cleared and the window
                // invalidated. Clearing comes first so that the repaint does not find the old
                // picture.
                std::lock_guard<std::mutex> lock(state_mutex_);
                running_ = false;
                paused_ = false;
                steps_ = 0;
                cv_.notify_all();
            }
            picture_.Clear();
            InvalidateRect(setup_.video, nullptr, FALSE);
            return 0;
        }
        case kCmdPause: {
            std::lock_guard<std::mutex> lock(state_mutex_);
            // Pausing a stopped player does nothing.
            if (running_) paused_ = true;
            cv_.notify_all();
            return 0;
        }
        case kCmdJump: {
            if (setup_.mode != kModePlayback) return 0;
            std::lock_guard<std::mutex> lock(state_mutex_);
            // Only the low 32 bits count. With a total of 100, 99 is accepted and 100 refused;
            // while the total is 0 there is no upper check.
            uint64_t to = uint32_t(argument);
            if (total_ != 0 && to >= total_) return 0;
            // Target and flag change under one lock, and a second jump replaces one not yet
            // carried out.
            jump_to_ = to;
            jump_pending_ = true;
            cv_.notify_all();
            return 1;
        }
        case kCmdSpeed: {
            if (setup_.mode != kModePlayback || !KnownSpeed(argument)) return 0;
            std::lock_guard<std::mutex> lock(state_mutex_);
            speed_ = int(argument);
            cv_.notify_all();
            return 0;
        }
        case kCmdVolume: {
            std::lock_guard<std::mutex> lock(state_mutex_);
            // Clamped to -10000..0: -12000 becomes -10000, and 5 becomes 0.
            volume_ = argument < -10000 ? -10000 : argument > 0 ? 0 : int(argument);
            return 0;
        }
        case kCmdOverlayMask: {
            std::lock_guard<std::mutex> lock(overlay_mutex_);
            // Only the low four bits are kept: 0x1F is stored as 0xF.
            overlay_.mask = int(argument & 0xF);
            return 0;
        }
        case kCmdStep: {
            std::lock_guard<std::mutex> lock(state_mutex_);
            paused_ = true;
            // Counted rather than flagged, so steps requested in quick succession add up.
            ++steps_;
            cv_.notify_all();
            return 0;
        }
        case kCmdRecordStart:
            return recording_.Start(reinterpret_cast<const uint8_t*>(argument)) ? 1 : 0;
        case kCmdRecordStop:
            recording_.Stop();
            return 0;
        case kCmdRecordSerial:
            return int(recording_.Serial());
        case kCmdSnapshot:
            return Snapshot(reinterpret_cast<HANDLE>(argument));
        case kCmdHostText:
        case kCmdChannelText: {
            // Copied before the lock is taken; the caller's text is not needed after the return.
            std::string text = TextArgument(argument);
            std::lock_guard<std::mutex> lock(overlay_mutex_);
            (code == kCmdHostText ? overlay_.host : overlay_.channel) = text;
            return 0;
        }
        case kCmdPlayTime:
            return int(time_.load());
        case kCmdAudioBlocks:
            return audio_blocks_.load();
        case kCmdPictures:
            return pictures_.load();
        case kCmdAudioPlayed:
            return audio_played_.load();
        case kCmdVolumeNow: {
            std::lock_guard<std::mutex> lock(state_mutex_);
            return volume_;
        }
        case kCmdOverlayNow: {
            std::lock_guard<std::mutex> lock(overlay_mutex_);
            return overlay_.mask;
        }
        case kCmdHostTextAt:
        case kCmdChannelTextAt: {
            std::lock_guard<std::mutex> lock(overlay_mutex_);
            const std::string& text = code == kCmdHostTextAt ? overlay_.host : overlay_.channel;
            // Hands the text out one byte per call, with 0 past the end: for "CH1", index 2 gives
            // 49 and index 3 gives 0. Stored texts hold no zero byte, since TextArgument stops at
            // the first.
            if (argument < 0 || size_t(argument) >= text.size()) return 0;
            // Unsigned, so bytes above 0x7F do not come back negative.
            return static_cast<unsigned char>(text[size_t(argument)]);
        }
    }
    return 0;
}

}  // namespace yarrow
