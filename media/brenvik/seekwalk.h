// Positioning a stream: forward to a key frame (jump) and backward through
// index frames and back-links to a frame at or before a time (seek to time).
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/frame.h"
#include "media/common/framereader.h"
#include "media/common/streamaccess.h"

namespace brenvik {

enum class WalkResult {
    kPositioned,  // the stream (with the reader's buffer) continues at the frame found
    kFailed,      // not positioned
    kDataEnded,   // not positioned, and the stream ran out of data during a search
};

// Bytes the seek reads at each position: a header and an index frame's payload.
constexpr size_t kSeekProbeSize = media::kFrameHeaderSize + media::kIndexPayloadSize;
// The backward scan's step and window (three bytes of overlap).
constexpr int64_t kScanStep = 512;
constexpr size_t kScanWindow = 515;

struct SeekHit {
    uint64_t position = 0;              // byte position of the frame header found
    uint8_t bytes[kSeekProbeSize] = {};  // what was read there, in stream order
    size_t count = 0;
};

// Seek to time: walks back from total_length - 512 until a frame whose time is
// at or before target. Positions are computed in 64 bits and must strictly
// decrease at every step and stay above 0; any other walk fails, so a damaged
// index can neither loop nor wrap around.
WalkResult SeekToTime(media::StreamAccess& s, uint64_t total_length, uint32_t target, SeekHit* hit);

// Jump: continues at the first key frame at or after position. On success the
// reader holds that frame's header and the stream continues behind it.
// *found (optional) receives the key frame's position. The walk fails at
// limit, the stream's length where it is known (a stream of endless data
// without a key frame would never end it otherwise).
constexpr uint64_t kUnknownLengthLimit = uint64_t(1) << 32;
WalkResult JumpToKeyFrame(media::StreamAccess& s, media::FrameReader& reader, uint64_t position, uint64_t* found,
                          uint64_t limit = kUnknownLengthLimit);

}  // namespace brenvik
