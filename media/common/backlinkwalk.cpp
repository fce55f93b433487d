#include "media/common/backlinkwalk.h"

#include "media/common/frame.h"

namespace media {

BackLinkWalk WalkBackLinks(const uint8_t* data, size_t size, size_t from) {
    BackLinkWalk w;
    if (data == nullptr || from > size) return w;
    size_t p = from;
    uint32_t previous = 0;
    // A walk back from the last frame goes on to the start or stops at the
    // latest header whose back-link misses: that header is all it needs.
    uint64_t last_break_index = 0;
    FRAME_HEADER h;
    while (DecodeFrameHeader(data + p, size - p, &h) && size - p - kFrameHeaderSize >= h.length) {
        if (w.frames > 0 && h.back_link != previous) {
            last_break_index = w.frames;
            ++w.breaks;
            w.break_at = p;
            w.break_link = h.back_link;
            w.break_found = previous;
        }
        previous = h.length;
        p += kFrameHeaderSize + h.length;
        ++w.frames;
    }
    w.reached = w.frames - last_break_index;
    w.loose = size - p;
    return w;
}

}  // namespace media
