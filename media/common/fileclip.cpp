/*
 * Passes clip bytes on to a file while remembering the offset where the newest frame began, so
 * that a short write can be rolled back to it.
 */
#include "media/common/fileclip.h"

#include "base/outfile.h"
#include "media/common/frame.h"

namespace media {

FileClip::FileClip(HANDLE file) : file_(file) {
    LARGE_INTEGER at{};
    if (SetFilePointerEx(file_, at, &at, FILE_CURRENT)) whole_end_ = at.QuadPart;
}

void FileClip::Write(const uint8_t* data, size_t n) {
    if (cut_ || n == 0) return;
    LARGE_INTEGER here{};
    FRAME_HEADER h;
    const bool frame_start = DecodeFrameHeader(data, n, &h);
    if (frame_start && SetFilePointerEx(file_, here, &here, FILE_CURRENT)) whole_end_ = here.QuadPart;
    if (base::WriteToHandle(file_, data, n) == n) return;
    cut_ = true;
    LARGE_INTEGER to;
    to.QuadPart = whole_end_;
    // SetEndOfFile cuts at the current position, so it must not run after a failed seek.
    if (SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) SetEndOfFile(file_);
}

}  // namespace media
