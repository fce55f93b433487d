// Checks a stream's frames against their back-links, walking back from the
// last whole frame as a seek does: each back-link must lead to the header of
// the frame stored just before, so a copy with frames lost, doubled or moved
// shows where its order stopped being the sender's.
#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

struct BackLinkWalk {
    uint64_t frames = 0;  // whole frames laid end to end from the start position
    uint64_t reached = 0;  // of them, walked back to from the last by the back-links
    uint64_t breaks = 0;   // headers whose back-link misses the frame stored before
    // Where the walk back stopped short: the last header whose back-link
    // misses, its back-link, and the payload length of the frame stored
    // just before it.
    uint64_t break_at = 0;
    uint32_t break_link = 0;
    uint32_t break_found = 0;
    // Trailing bytes that hold no whole frame (a cut-off last frame, damage).
    uint64_t loose = 0;
    bool Unbroken() const { return reached == frames; }
};

// Walks data[from, size). The first frame's back-link is not followed: it
// names a frame before the copy began. A later back-link of 0 (a stream that
// started again, or a writer that did not know) stops the walk like any miss.
BackLinkWalk WalkBackLinks(const uint8_t* data, size_t size, size_t from = 0);

}  // namespace media
