// A remote playback's stream as it arrives, kept in a temporary file: the
// socket is drained at the network's pace while the picture is paced by the
// player, paused or moved to any byte position already received.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "media/common/framereader.h"

namespace yarrow {

class Spool {
public:
    Spool() = default;
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool Open();
    // The receiver's side. Bytes beyond the total length are not kept.
    void Append(const uint8_t* p, size_t n);
    // No more bytes will come; reason as posted with WM_PLAY_END.
    void Finish(int reason);
    // The whole file's length once the client told it (0: unknown, the
    // stream ends when the peer closes it).
    void SetTotal(uint64_t total);
    // Wakes every waiting reader for good.
    void Abort();

    // Up to n bytes from pos; waits up to wait_ms when none are there yet.
    size_t ReadAt(uint64_t pos, uint8_t* dst, size_t n, uint32_t wait_ms);
    // Every byte there will ever be lies before pos.
    bool AtEnd(uint64_t pos);
    int reason();
    uint64_t size();
    // GetTickCount of the last growth.
    uint32_t last_growth();

private:
    bool Complete() const { return finished_ || (total_ != 0 && size_ >= total_); }

    std::mutex mutex_;
    std::condition_variable grown_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    uint64_t size_ = 0;
    uint64_t total_ = 0;
    bool finished_ = false;
    bool aborted_ = false;
    bool failed_ = false;  // the spool file could not be written
    int reason_ = 1;
    uint32_t last_growth_ = 0;
};

// The frame reader's view of a spool from a position on. A read waits until
// bytes come, the spool is complete, `interrupted` says so (a jump, a close)
// or nothing has come for stall_ms.
class SpoolSource : public media::ByteSource {
public:
    SpoolSource(Spool& spool, std::function<bool()> interrupted, uint32_t stall_ms)
        : spool_(spool), interrupted_(std::move(interrupted)), stall_ms_(stall_ms) {}
    size_t Read(uint8_t* dst, size_t n) override;
    void Seek(uint64_t pos) { pos_ = pos; }
    uint64_t position() const { return pos_; }
    bool stalled() const { return stalled_; }

private:
    Spool& spool_;
    std::function<bool()> interrupted_;
    uint32_t stall_ms_;
    uint64_t pos_ = 0;
    bool stalled_ = false;
};

}  // namespace yarrow
