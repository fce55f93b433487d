// Builds stream bytes for the tests.
#pragma once
#include <cstdint>
#include <vector>

#include "media/common/frame.h"

namespace testing_stream {

// Returns an encoded header followed by length payload bytes that count up from fill and wrap at
// 256: fill 254 gives 254, 255, 0. The header keeps 16 bits of length, so it matches the payload
// only up to 65535.
inline std::vector<uint8_t> Frame(uint8_t type, size_t length, uint32_t time = 0, uint8_t channel = 0,
                                  uint8_t fill = 0, uint32_t back_link = 0) {
    media::FRAME_HEADER h;
    h.back_link = back_link;
    h.time = time;
    h.channel = channel;
    h.type = type;
    h.length = uint16_t(length);
    std::vector<uint8_t> out(media::kFrameHeaderSize + length);
    media::EncodeFrameHeader(h, out.data());
    for (size_t i = 0; i < length; ++i) out[media::kFrameHeaderSize + i] = uint8_t(fill + i);
    return out;
}

inline void Append(std::vector<uint8_t>* to, const std::vector<uint8_t>& bytes) {
    to->insert(to->end(), bytes.begin(), bytes.end());
}

}  // namespace testing_stream
