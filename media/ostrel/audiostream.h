// The reading side of a player: frames from its data source through the
// 2048-byte reading buffer, audio blocks decoded straight into the pin's
// sample, recording of every frame read, jump and seek to time. The source
// lock serialises reads with jump, seek, recording and the time query.
//
// Frames whose payload does not fit the 2048-byte frame buffer are consumed
// and skipped, and so are audio blocks that decode to more than the sample
// holds: the peer controls both, and the sound goes on with the next frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/common/framereader.h"
#include "media/common/streamaccess.h"

namespace ostrel {

// A walk looks at no more than kWalkFrames headers and scans no more than
// kWalkScan damaged bytes: the data comes from the peer or the host, and one
// that answers garbage for ever would otherwise keep it going through 4 GB of
// positions. Over a request peer every frame costs two round trips; 4096
// frames of talk sound last about 2.7 minutes.
constexpr uint32_t kWalkFrames = 4096;
constexpr uint64_t kWalkScan = 64 * 1024;

// Positions a source at the first key frame at or after `position` whose time
// is at least min_time, skipping whole frames by their length and
// resynchronising on damage. On success the reader holds the key frame's
// header and the source continues behind it; *found gets the header. False
// when the data ends first or the walk reaches its bounds.
bool WalkToKeyFrame(media::StreamAccess& s, media::FrameReader& reader, uint64_t position, uint32_t min_time,
                    media::FRAME_HEADER* found);

class AudioStream : private media::FrameTap {
public:
    static constexpr size_t kFrameBufferSize = 2048;
    static constexpr size_t kSampleSize = 2048;

    // on_end runs (on the reading thread) whenever a read finds no data;
    // on_cut once a recording ends because its file took no more.
    AudioStream(media::StreamAccess& access, void (*on_end)(void*), void* context,
                void (*on_cut)(void*) = nullptr);
    ~AudioStream() override;

    // Reads frames until an audio block that fits `capacity` bytes of 16-bit
    // PCM and decodes it to out: the bytes written. 0: the data ended.
    size_t NextSample(uint8_t* out, size_t capacity);

    bool Jump(uint32_t position);
    bool SeekToTime(uint32_t target);

    // Every frame read from now on goes to the sink, header then payload,
    // until the sink is cut.
    void StartRecording(std::unique_ptr<media::ClipSink> sink);
    void StopRecording();

    // LONG_TIME of the last frame read or found (0 before any).
    uint32_t CurrentTime();

private:
    void OnFrameBytes(const uint8_t* data, size_t n) override;

    std::mutex lock_;
    media::StreamAccess& access_;
    void (*on_end_)(void*);
    void (*on_cut_)(void*);
    void* context_;
    media::FrameReader reader_;
    std::unique_ptr<media::ClipSink> clip_;
    uint32_t last_time_ = 0;
    uint8_t frame_[kFrameBufferSize];
    std::unique_ptr<int16_t[]> pcm_;
};

}  // namespace ostrel
