// Where a stream's frames come from: one source per channel, each giving
// complete frames (16-byte header and payload) one after another with the
// time each is due.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sim {

struct StreamParams {
    int channel = 0;          // 0..15
    uint8_t standard = 0;     // 0 PAL, 1 NTSC
    uint8_t resolution = 0;   // 0: 352 wide, 1: 704 wide
    uint8_t quality = 2;
    uint8_t frame_rate = 0;   // code: rate divided by 2^code
    bool audio = true;
    uint32_t start_time = 0;  // LONG_TIME of the first frame
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame into *frame and the stream time at which it is due,
    // counted from the stream's start; false when the source has no more.
    virtual bool Next(std::vector<uint8_t>* frame, uint64_t* due_us) = 0;
};

using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const StreamParams&)>;

// Whole video frames per second of a standard at a frame-rate code (the
// full rate halved per step, at least 1).
int VideoRate(uint8_t standard, uint8_t frame_rate_code);

}  // namespace sim
