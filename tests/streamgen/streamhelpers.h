// Small helpers shared by the stream generator tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/streamgen/channelstream.h"
#include "media/common/frame.h"

namespace streamtest {

struct ParsedFrame {
    media::FRAME_HEADER header;
    uint64_t position;
    std::vector<uint8_t> payload;
};

// Runs a generator to its end; the frames' bytes are appended to *bytes and
// the frames themselves (without bytes) to *frames when given.
inline bool Generate(const streamgen::StreamConfig& config, std::vector<uint8_t>* bytes,
                     std::vector<streamgen::StreamFrame>* frames = nullptr) {
    streamgen::ChannelStream stream(config);
    streamgen::StreamFrame f;
    while (stream.Next(&f)) {
        bytes->insert(bytes->end(), f.bytes.begin(), f.bytes.end());
        if (frames) {
            f.bytes.clear();
            frames->push_back(f);
        }
    }
    return stream.ok();
}

// Every frame the reader finds in bytes, with its header position.
std::vector<ParsedFrame> ParseAll(const std::vector<uint8_t>& bytes, uint64_t* skipped);

// A fresh Xvid decoder for one picture size; decodes frames into I420.
class TestDecoder {
public:
    TestDecoder(int width, int height);
    ~TestDecoder();
    TestDecoder(const TestDecoder&) = delete;
    TestDecoder& operator=(const TestDecoder&) = delete;
    bool ok() const { return handle_ != nullptr; }
    // Decodes one frame's payload; true when a picture came out.
    bool Decode(const std::vector<uint8_t>& payload);
    const std::vector<uint8_t>& picture() const { return picture_; }
    uint8_t Y(int x, int y) const { return picture_[size_t(y) * size_t(width_) + size_t(x)]; }
    uint8_t U(int x, int y) const;
    uint8_t V(int x, int y) const;

private:
    int width_;
    int height_;
    void* handle_ = nullptr;
    std::vector<uint8_t> picture_;
};

}  // namespace streamtest
