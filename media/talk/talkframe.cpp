/*
 * Builds the 180-byte talk frame: a 16-byte header, then the 164-byte ADPCM block. Blocks must be
 * encoded in capture order, because each starts from the state the last one left.
 */
#include "media/talk/talkframe.h"

#include "media/common/bytes.h"

namespace talk {

void BuildTalkFrame(const int16_t pcm[kBufferSamples], bool stopped, media::AdpcmState* state,
                    uint8_t out[kTalkFrameSize]) {
    media::FRAME_HEADER h;
    h.channel = stopped ? kStoppedChannel : kTalkChannel;
    h.type = media::kFrameAudio;
    h.length = uint16_t(media::kAdpcmBlockSize);
    media::EncodeFrameHeader(h, out);
    media::AdpcmEncodeBlock(pcm, kBufferSamples, state, out + media::kFrameHeaderSize);
}

void BuildTalkFrameFromBytes(const uint8_t pcm[kBufferBytes], bool stopped, media::AdpcmState* state,
                             uint8_t out[kTalkFrameSize]) {
    int16_t samples[kBufferSamples];
    // Bytes 0x34 0x12 become sample 0x1234, whatever the alignment of the buffer.
    for (size_t i = 0; i < kBufferSamples; ++i) samples[i] = media::GetI16LE(pcm + 2 * i);
    BuildTalkFrame(samples, stopped, state, out);
}

}  // namespace talk
