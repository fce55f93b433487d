// Recording a player's stream into a file the client opened: the 256-byte
// header record the client filled first, then every frame as it arrived.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace yarrow {

constexpr size_t kRecordHeaderSize = 256;
constexpr size_t kRecordHandleOffset = 176;

class Recording {
public:
    // Takes the file handle from header (32-bit value at offset 176) and
    // writes the 256 header bytes to it. False when already recording, the
    // header is missing, or the write fails.
    bool Start(const uint8_t* header);
    // No write reaches the file after this returns.
    void Stop();
    bool Active() const;
    // Appends one frame (16 header bytes and the payload). A failed write
    // ends the recording.
    void Frame(const uint8_t* raw_header, const uint8_t* payload, size_t length);

private:
    bool Write(const void* p, size_t n);

    mutable std::mutex mutex_;
    HANDLE file_ = nullptr;
};

}  // namespace yarrow
