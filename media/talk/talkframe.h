// The talk frame: 40 ms of the operator's voice as one 164-byte ADPCM block
// in a stream frame of 180 bytes, sent to the recorder for every capture
// buffer. The encoder's state runs on from block to block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/adpcm.h"
#include "media/common/frame.h"

namespace talk {

constexpr size_t kBufferSamples = media::kAdpcmBlockSamples;  // 320, 40 ms at 8 kHz
constexpr size_t kBufferBytes = kBufferSamples * 2;            // 640
constexpr size_t kTalkFrameSize = media::kFrameHeaderSize + media::kAdpcmBlockSize;  // 180
constexpr uint8_t kTalkChannel = 16;
constexpr uint8_t kStoppedChannel = 255;  // when the capture is marked stopped

// Encodes 320 samples from *state (which it advances) into out.
void BuildTalkFrame(const int16_t pcm[kBufferSamples], bool stopped, media::AdpcmState* state,
                    uint8_t out[kTalkFrameSize]);
// The same from a capture buffer of 640 bytes of little-endian samples.
void BuildTalkFrameFromBytes(const uint8_t pcm[kBufferBytes], bool stopped, media::AdpcmState* state,
                             uint8_t out[kTalkFrameSize]);

}  // namespace talk
