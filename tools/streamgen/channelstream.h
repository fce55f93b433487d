// The frames of one recorder channel, one after another: video of the test
// picture, optional audio (a 1 kHz tone), optional index frames and an
// optional file-header frame first. Each frame comes with its offset in
// stream time, so a caller may write them out at once or pace them in real
// time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/streamgen/xvidencoder.h"

namespace streamgen {

struct StreamConfig {
    int width = 352;
    int height = 288;
    int fps = 25;
    int key_interval = 25;        // video frames from one key frame to the next
    uint8_t channel = 0;
    uint32_t start_time = 0;      // LONG_TIME of the first frame
    uint64_t frames = 0;          // video frames to produce; 0 for no end
    bool audio = true;            // one ADPCM block per 40 ms
    bool index = false;           // one index frame at every whole second after the start
    bool file_header = false;     // a file-header frame first
    std::string host_name;        // texts of the file-header frame (at most 63 bytes each)
    std::string channel_name;
    int quant = 4;                // Xvid's fixed quantiser
};

// Empty when the configuration can be used, else the reason it cannot.
std::string CheckConfig(const StreamConfig& config);

struct StreamFrame {
    uint8_t type = 0;
    uint32_t time = 0;            // LONG_TIME in the header (0 for the file header)
    uint64_t offset_us = 0;       // stream time since the first frame
    uint64_t position = 0;        // byte position of the header in the stream
    std::vector<uint8_t> bytes;   // 16-byte header and payload
};

class ChannelStream {
public:
    explicit ChannelStream(const StreamConfig& config);
    ~ChannelStream();
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;

    // False when the configuration is bad or the encoder failed; error() says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // The next frame; false at the end of the stream or on failure.
    bool Next(StreamFrame* frame);
    // Whether Next has nothing more to give.
    bool done() const;
    // Stream time at which the next frame is due.
    uint64_t next_offset_us() const;

    const StreamConfig& config() const { return config_; }

private:
    // Stream time in ticks of 1 / (1000 * fps) s, so video, audio and whole
    // seconds all fall on exact ticks.
    enum Kind { kNone, kHeader, kIndex, kVideo, kAudio };
    Kind NextKind(uint64_t* tick) const;
    uint64_t TicksPerSecond() const { return 1000u * uint64_t(config_.fps); }
    uint64_t EndTick() const { return config_.frames * 1000u; }
    uint32_t TimeAt(uint64_t tick) const;

    void MakeHeaderFrame(StreamFrame* frame);
    void MakeIndexFrame(uint64_t tick, StreamFrame* frame);
    bool MakeVideoFrame(uint64_t tick, StreamFrame* frame);
    void MakeAudioFrame(uint64_t tick, StreamFrame* frame);
    void Finish(uint8_t type, uint32_t time, uint64_t tick, const uint8_t* payload, size_t n,
                StreamFrame* frame);

    struct KeyFrame {
        uint64_t tick;
        uint64_t position;
    };

    StreamConfig config_;
    std::string error_;
    std::unique_ptr<XvidEncoder> encoder_;
    std::vector<uint8_t> picture_;
    std::vector<uint8_t> video_;
    bool header_done_ = false;
    uint64_t video_count_ = 0;
    uint64_t audio_count_ = 0;
    uint64_t index_count_ = 0;
    uint64_t position_ = 0;
    uint32_t back_link_ = 0;
    std::deque<KeyFrame> keys_;
    int16_t tone_state_predictor_ = 0;
    uint8_t tone_state_index_ = 0;
    uint64_t tone_sample_ = 0;
};

// Samples of the audio tone, a 1 kHz sine at about -12 dBFS at 8000 Hz:
// sample number n of the stream.
int16_t ToneSample(uint64_t n);

}  // namespace streamgen
