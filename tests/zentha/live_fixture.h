// Live streams for the frame player's tests: frames of several channels
// interleaved as a recorder sends them.
#pragma once
#include <cstdint>
#include <vector>

#include "media/common/frame.h"

namespace zenthatest {

class LiveWriter {
public:
    void Add(uint8_t channel, uint8_t type, const std::vector<uint8_t>& payload, uint32_t time = 0) {
        media::FRAME_HEADER h;
        h.time = time;
        h.channel = channel;
        h.type = type;
        h.length = uint16_t(payload.size());
        const size_t pos = bytes.size();
        bytes.resize(pos + media::kFrameHeaderSize);
        media::EncodeFrameHeader(h, bytes.data() + pos);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    // A payload that names its frame: channel, type and a serial number.
    void Add(uint8_t channel, uint8_t type, size_t length = 32) {
        std::vector<uint8_t> p(length);
        for (size_t i = 0; i < length; ++i) p[i] = uint8_t(serial + i);
        if (length > 0) p[0] = channel;
        if (length > 1) p[1] = type;
        if (length > 2) p[2] = uint8_t(serial);
        ++serial;
        Add(channel, type, p);
    }
    std::vector<uint8_t> bytes;
    uint32_t serial = 0;
};

}  // namespace zenthatest
