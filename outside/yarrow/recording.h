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
    // header is missing, or the file did not take it (what landed of it is
    // cut off again).
    bool Start(const uint8_t* header);
    // No write reaches the file after this returns.
    void Stop();
    bool Active() const;
    // The running recording's serial; 0 while none runs.
    uint32_t Serial() const;
    // Appends one frame (16 header bytes and the payload). When the file
    // takes no more, the recording ends and the file is cut back to its last
    // whole frame: the ended recording's serial is returned (else 0).
    uint32_t Frame(const uint8_t* raw_header, const uint8_t* payload, size_t length);

private:
    bool Write(const void* p, size_t n);
    void CutBack();

    mutable std::mutex mutex_;
    HANDLE file_ = nullptr;
    uint32_t serial_ = 0;
    LONGLONG whole_end_ = 0;  // where the file's last whole frame ends
};

}  // namespace yarrow
