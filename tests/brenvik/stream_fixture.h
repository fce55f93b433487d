// Synthetic streams for the engine tests: frames with back-links, index
// frames pointing back at earlier key frames, and a byte source with seeks.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/common/frame.h"
#include "media/common/streamaccess.h"

namespace brenviktest {

class StreamWriter {
public:
    // Appends a frame; returns its header position.
    size_t Add(uint8_t type, uint32_t time, const std::vector<uint8_t>& payload) {
        media::FRAME_HEADER h;
        h.back_link = last_length_;
        h.time = time;
        h.type = type;
        h.length = uint16_t(payload.size());
        size_t pos = bytes.size();
        bytes.resize(pos + media::kFrameHeaderSize);
        media::EncodeFrameHeader(h, bytes.data() + pos);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        last_length_ = uint32_t(payload.size());
        positions.push_back(pos);
        headers.push_back(h);
        return pos;
    }
    size_t Add(uint8_t type, uint32_t time, size_t length, uint8_t fill = 0x11) {
        std::vector<uint8_t> p(length);
        for (size_t i = 0; i < length; ++i) p[i] = uint8_t(fill + i);
        return Add(type, time, p);
    }
    // An index frame at time t whose offsets lead to the last key frame at or
    // before t - span for each slot's span (or to the first frame).
    size_t AddIndex(uint32_t t) {
        static const uint32_t kSpan[7] = {1000, 500, 100, 50, 10, 5, 1};
        size_t here = bytes.size();
        media::INDEX_FRAME f;
        for (int i = 0; i < 7; ++i) {
            size_t target = 0;
            for (size_t k = 0; k < headers.size(); ++k) {
                if (headers[k].type == media::kFrameKey && headers[k].time + kSpan[i] <= t) target = positions[k];
            }
            f.back[i] = uint32_t(here - target);
        }
        std::vector<uint8_t> p(media::kIndexPayloadSize);
        media::EncodeIndexFrame(f, p.data());
        return Add(media::kFrameIndex, t, p);
    }
    std::vector<uint8_t> bytes;
    std::vector<size_t> positions;
    std::vector<media::FRAME_HEADER> headers;

private:
    uint32_t last_length_ = 0;
};

// A stream in memory behind the engine's read and seek callbacks.
class MemoryAccess : public media::StreamAccess {
public:
    explicit MemoryAccess(std::vector<uint8_t> data, size_t max_chunk = 2048)
        : data_(std::move(data)), max_chunk_(max_chunk) {}
    size_t Read(uint8_t* dst, size_t n) override {
        ++reads;
        size_t left = pos_ < data_.size() ? data_.size() - pos_ : 0;
        size_t take = std::min(std::min(n, max_chunk_), left);
        if (take) std::memcpy(dst, data_.data() + pos_, take);
        pos_ += take;
        return take;
    }
    void Seek(uint64_t position) override {
        ++seeks;
        seek_log.push_back(position);
        pos_ = position;
    }
    size_t position() const { return pos_; }
    std::vector<uint8_t>& data() { return data_; }
    int reads = 0;
    int seeks = 0;
    std::vector<uint32_t> seek_log;

private:
    std::vector<uint8_t> data_;
    size_t max_chunk_;
    size_t pos_ = 0;
};

}  // namespace brenviktest
