// A clip written into a file its host opened (an engine's record command).
// Every byte is counted from the platform's own write results; once the disk
// takes no more the clip ends with the last frame it took whole (what a
// frame's first bytes began is cut off again) and says so through cut(), so
// the engine can tell its host.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "media/common/streamaccess.h"

namespace media {

class FileClip : public ClipSink {
public:
    explicit FileClip(HANDLE file);
    void Write(const uint8_t* data, size_t n) override;
    bool cut() const override { return cut_; }

private:
    HANDLE file_;
    LONGLONG whole_end_ = 0;  // where the last frame begun lies
    bool cut_ = false;
};

}  // namespace media
