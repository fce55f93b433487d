// The simulator's channel streams: the stream generator's test picture with
// its running clock and tone audio.
#pragma once
#include "sim/framesource.h"

namespace sim {

// Picture size of a standard and resolution code: 352 or 704 wide, 288 lines
// for PAL, 240 for NTSC.
void PictureSize(uint8_t standard, uint8_t resolution, int* width, int* height);
// Xvid quantiser for a quality code 0 (low) .. 4 (best).
int QuantiserFor(uint8_t quality);

FrameSourceFactory StreamgenFactory();

}  // namespace sim
