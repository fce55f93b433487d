/*
 * Writes a player's frames to the file handle found in a header record and keeps in whole_end_ how
 * much of the file is complete, so that a failed write can be cut back to there. Start sets the
 * handle and the serial, Frame appends, and Stop or a failed write clears both, all under one
 * mutex. The handle is only let go of here, not closed.
 */
#include "outside/yarrow/recording.h"

#include <atomic>
#include <cstring>

#include "base/outfile.h"

namespace yarrow {
namespace {

// Serials of every player's recordings: a notice of an ended recording is
// never taken for a later one.
std::atomic<uint32_t> g_last_serial{0};

// Wraps from 0x7FFFFFFF to 1, so 0 stays free to mean no recording. When another thread takes the
// number first, the exchange fails and the loop tries again from the newer value.
uint32_t NextSerial() {
    for (;;) {
        uint32_t last = g_last_serial.load();
        const uint32_t next = last >= 0x7FFFFFFF ? 1 : last + 1;  // the command result is an int
        if (g_last_serial.compare_exchange_weak(last, next)) return next;
    }
}

}  // namespace

bool Recording::Write(const void* p, size_t n) { return base::WriteToHandle(file_, p, n) == n; }

// The caller holds mutex_ and file_ is still set. SetEndOfFile cuts at the current position, hence
// the move first.
void Recording::CutBack() {
    LARGE_INTEGER to;
    to.QuadPart = whole_end_;
    if (SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
}

bool Recording::Start(const uint8_t* header) {
    if (header == nullptr) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) return false;
    uint32_t value;
    std::memcpy(&value, header + kRecordHandleOffset, sizeof value);  // little-endian record
    // Handles are 32-bit values even in 64-bit processes; they widen with sign.
    HANDLE file = LongToHandle(LONG(value));
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
    LARGE_INTEGER at{};
    // A zero move reports the current position: in a file standing at 1000 the header lands there,
    // and whole_end_ becomes 1256.
    whole_end_ = SetFilePointerEx(file_, at, &at, FILE_CURRENT) ? at.QuadPart : 0;
    if (!Write(header, kRecordHeaderSize)) {
        CutBack();
        file_ = nullptr;
        return false;
    }
    whole_end_ += LONGLONG(kRecordHeaderSize);
    serial_ = NextSerial();
    return true;
}

void Recording::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = nullptr;
    serial_ = 0;
}

bool Recording::Active() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

uint32_t Recording::Serial() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return serial_;
}

uint32_t Recording::Frame(const uint8_t* raw_header, const uint8_t* payload, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return 0;
    // Header and payload count as one unit: a 500-byte payload moves whole_end_ by 516, and only
    // after both writes succeeded.
    if (Write(raw_header, 16) && (length == 0 || Write(payload, length))) {
        whole_end_ += LONGLONG(16 + length);
        return 0;
    }
    CutBack();
    const uint32_t ended = serial_;
    file_ = nullptr;
    serial_ = 0;
    return ended;
}

}  // namespace yarrow
