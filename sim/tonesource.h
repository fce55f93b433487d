// The recorder's side of a talk session: a steady tone as one ADPCM audio
// frame per 40 ms, for the client's audio player to play.
#pragma once
#include <cstdint>
#include <vector>

#include "media/common/adpcm.h"
#include "sim/framesource.h"

namespace sim {

class ToneSource : public FrameSource {
public:
    ToneSource(int channel, uint32_t start_time, double hertz = 440.0)
        : channel_(channel), start_time_(start_time), hertz_(hertz) {}
    bool Next(std::vector<uint8_t>* frame, uint64_t* due_us) override;

private:
    int channel_;
    uint32_t start_time_;
    double hertz_;
    uint64_t sample_ = 0;
    media::AdpcmState state_;
};

}  // namespace sim
