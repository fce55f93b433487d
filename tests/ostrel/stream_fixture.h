// Stream bytes for the audio engine's tests: frames of any type, audio blocks
// encoded from a tone, as a recorder's talk side sends them.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "media/common/adpcm.h"
#include "media/common/frame.h"

namespace ostreltest {

inline void AddFrame(std::vector<uint8_t>* out, uint8_t type, uint32_t time, const std::vector<uint8_t>& payload) {
    media::FRAME_HEADER h;
    h.time = time;
    h.channel = 16;
    h.type = type;
    h.length = uint16_t(payload.size());
    uint8_t head[media::kFrameHeaderSize];
    media::EncodeFrameHeader(h, head);
    out->insert(out->end(), head, head + sizeof head);
    out->insert(out->end(), payload.begin(), payload.end());
}

// One 164-byte block of a tone of hz at 8 kHz, continuing from *state.
inline std::vector<uint8_t> ToneBlock(double hz, size_t first_sample, media::AdpcmState* state) {
    int16_t pcm[media::kAdpcmBlockSamples];
    for (size_t i = 0; i < media::kAdpcmBlockSamples; ++i)
        pcm[i] = int16_t(8000.0 * std::sin(2.0 * 3.14159265358979323846 * hz * double(first_sample + i) / 8000.0));
    std::vector<uint8_t> block(media::kAdpcmBlockSize);
    media::AdpcmEncodeBlock(pcm, media::kAdpcmBlockSamples, state, block.data());
    return block;
}

// What a player makes of a block: 16-bit little-endian PCM.
inline std::vector<uint8_t> DecodedBytes(const std::vector<uint8_t>& block) {
    std::vector<int16_t> pcm(media::AdpcmSampleCount(block.size()));
    size_t n = media::AdpcmDecodeBlock(block.data(), block.size(), pcm.data(), pcm.size());
    std::vector<uint8_t> out(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = uint8_t(uint16_t(pcm[i]));
        out[2 * i + 1] = uint8_t(uint16_t(pcm[i]) >> 8);
    }
    return out;
}

}  // namespace ostreltest
