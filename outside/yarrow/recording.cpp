#include "outside/yarrow/recording.h"

#include <cstring>

namespace yarrow {

bool Recording::Write(const void* p, size_t n) {
    DWORD written = 0;
    return WriteFile(file_, p, DWORD(n), &written, nullptr) && written == n;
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
    if (!Write(header, kRecordHeaderSize)) {
        file_ = nullptr;
        return false;
    }
    return true;
}

void Recording::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = nullptr;
}

bool Recording::Active() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

void Recording::Frame(const uint8_t* raw_header, const uint8_t* payload, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    if (!Write(raw_header, 16) || (length > 0 && !Write(payload, length))) file_ = nullptr;
}

}  // namespace yarrow
