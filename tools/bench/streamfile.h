// A stream file for the benchmarks: read whole, and its pictures found
// beforehand so that the timed loops only decode.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/common/frame.h"

namespace bench {

inline std::vector<uint8_t> ReadWhole(const char* path) {
    std::vector<uint8_t> file;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
        std::fclose(f);
    }
    return file;
}

struct Picture {
    const uint8_t* data;
    int size;
    int channel;
};

// The video frames' payloads, up to the first damaged or cut frame.
inline std::vector<Picture> Pictures(const std::vector<uint8_t>& file) {
    std::vector<Picture> out;
    media::FRAME_HEADER h;
    for (size_t at = 0; at + media::kFrameHeaderSize <= file.size() &&
                        media::DecodeFrameHeader(file.data() + at, file.size() - at, &h);
         at += media::kFrameHeaderSize + h.length) {
        if (at + media::kFrameHeaderSize + h.length > file.size()) break;
        if (media::IsVideoFrame(h.type))
            out.push_back({file.data() + at + media::kFrameHeaderSize, int(h.length), int(h.channel)});
    }
    return out;
}

}  // namespace bench
