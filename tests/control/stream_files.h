// Stream files for the playback core's tests, written at test time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "recorder/records/streamfileheader.h"
#include "tests/common/stream_builder.h"

namespace quillon_test {

using Bytes = std::vector<uint8_t>;

// A frame whose payload never holds the marker.
inline Bytes Frame(uint32_t time, size_t length, uint8_t type = media::kFrameKey) {
    return testing_stream::Frame(type, length, time, 0, 1);
}

// A time-0 file-header frame with raw 64-byte texts (not necessarily ended).
inline Bytes HeaderFrame(const std::string& host, const std::string& name) {
    Bytes payload(media::kFileHeaderPayloadSize, 0);
    for (size_t i = 0; i < host.size() && i < 64; ++i) payload[i] = uint8_t(host[i]);
    for (size_t i = 0; i < name.size() && i < 64; ++i) payload[64 + i] = uint8_t(name[i]);
    Bytes out = testing_stream::Frame(media::kFrameFileHeader, 0, 0);
    out[14] = 0;
    out[15] = uint8_t(media::kFileHeaderPayloadSize);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline void Add(Bytes* to, const Bytes& more) { to->insert(to->end(), more.begin(), more.end()); }

// Frames of 1516 bytes one second apart: no 1024-byte window holds two markers.
inline Bytes TimedFrames(uint32_t first, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) Add(&out, Frame(first + uint32_t(i), 1500));
    return out;
}

inline Bytes DownloadHeader() {
    korvex::STREAMFILEHEADER h;
    h.host_name = "dvr";
    h.channel_name = " Channel1";
    uint8_t bytes[korvex::kStreamFileHeaderSize];
    korvex::EncodeStreamFileHeader(h, bytes);
    return Bytes(bytes, bytes + sizeof bytes);
}

}  // namespace quillon_test
