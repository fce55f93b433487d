// The recorder's talk sound with the faults a talk session may play: the
// sound stopping after some frames, and one frame announcing far more bytes
// than a block (its bytes follow in full) slipped in among the blocks.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/framesource.h"

namespace sim {

constexpr uint16_t kOversizeTalkLength = 60000;

class TalkSource : public FrameSource {
public:
    // stop_after: frames before the sound stops (-1 never); oversize_at: the
    // frames before the oversized one (-1 none).
    TalkSource(std::unique_ptr<FrameSource> inner, long stop_after, long oversize_at)
        : inner_(std::move(inner)), stop_after_(stop_after), oversize_at_(oversize_at) {}
    bool Next(std::vector<uint8_t>* frame, uint64_t* due_us) override;

private:
    std::unique_ptr<FrameSource> inner_;
    long stop_after_;
    long oversize_at_;
    long sent_ = 0;
    uint64_t last_due_us_ = 0;
};

}  // namespace sim
