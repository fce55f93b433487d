/*
 * Builds frame sources that produce a channel's stream with the stream generator. The factory
 * turns the codes of an open request into picture size, frame rate and quantiser, and wraps the
 * generator so that a Streamer can pull frames from it.
 */
#include "sim/streamgen_source.h"

#include <cstdio>

#include "tools/streamgen/channelstream.h"

namespace sim {
namespace {

class StreamgenSource : public FrameSource {
public:
    explicit StreamgenSource(const streamgen::StreamConfig& config) : stream_(config) {}
    bool ok() const { return stream_.ok(); }
    const std::string& error() const { return stream_.error(); }
    bool Next(std::vector<uint8_t>* frame, uint64_t* due_us) override {
        streamgen::StreamFrame f;
        if (!stream_.Next(&f)) return false;
        *due_us = f.offset_us;
        // Swapping hands the bytes over without copying them.
        frame->swap(f.bytes);
        return true;
    }

private:
    streamgen::ChannelStream stream_;
};

}  // namespace

void PictureSize(uint8_t standard, uint8_t resolution, int* width, int* height) {
    const bool ntsc = standard == 1;
    *width = resolution == 1 ? 704 : 352;
    *height = ntsc ? 240 : 288;
}

int QuantiserFor(uint8_t quality) {
    static const int kQuant[] = {12, 8, 6, 4, 3};
    // A lower quantiser means a finer picture. Codes above 4 fall back to the middle entry, 6.
    return kQuant[quality > 4 ? 2 : quality];
}

FrameSourceFactory StreamgenFactory() {
    return [](const StreamParams& p) -> std::unique_ptr<FrameSource> {
        streamgen::StreamConfig c;
        PictureSize(p.standard, p.resolution, &c.width, &c.height);
        c.fps = VideoRate(p.standard, p.frame_rate);
        // An interval equal to the frame rate gives one key frame per second of video.
        c.key_interval = c.fps;
        c.channel = uint8_t(p.channel);
        c.start_time = p.start_time;
        c.audio = p.audio;
        c.quant = QuantiserFor(p.quality);
        auto source = std::make_unique<StreamgenSource>(c);
        // A configuration the generator rejects yields a null source, which the caller has to
        // check for.
        if (!source->ok()) {
            std::fprintf(stderr, "recsim: channel %d: %s\n", p.channel, source->error().c_str());
            return nullptr;
        }
        return source;
    };
}

}  // namespace sim
