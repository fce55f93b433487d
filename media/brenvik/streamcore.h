// The reading side of a player's source: frames from the host's stream, audio
// blocks decoded into the PCM ring, video frames handed to the video pin, the
// on-screen time and bit-rate texts, clip recording, jump and seek to time.
// One lock (the source lock) serialises every use of the host's callbacks.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "media/common/framereader.h"
#include "media/common/pcmring.h"
#include "media/common/streamaccess.h"

namespace brenvik {

// What the reading side reports to its player.
class StreamEvents {
public:
    virtual ~StreamEvents() = default;
    // A read found no data.
    virtual void OnEndOfData() = 0;
    // Display text 1 (frame time) or 2 (bit rate) changed.
    virtual void OnDisplayText(int id, const char* text) = 0;
    // The clip's file took no more: nothing more is written to it.
    virtual void OnClipCut() {}
};

// The 144 bytes a clip starts with: a file-header frame (type 6, time 0)
// carrying the host and channel names (64-byte fields, read up to their first
// NUL, at most 63 characters kept).
constexpr size_t kClipHeaderSize = 144;
void BuildClipHeader(const char* host, const char* channel, uint8_t out[kClipHeaderSize]);

class StreamCore : private media::FrameTap {
public:
    // Audio blocks above this many ADPCM bytes (4 bytes of PCM each) are skipped.
    static constexpr size_t kScratchBytes = 16384;

    StreamCore(media::StreamAccess& access, StreamEvents& events, int rate_level);
    ~StreamCore() override;

    // Reads frames until a video frame: its payload goes to buf and its length
    // is returned; audio on the way goes into the PCM ring. 0 when the data
    // ended (OnEndOfData has been reported).
    size_t NextVideoFrame(uint8_t* buf, size_t capacity);

    // Continue at the first key frame at or after position.
    bool Jump(uint64_t position);
    // Continue at the frame found by walking back from the total length.
    bool SeekToTime(uint32_t target);

    void SetTotalLength(uint64_t n) { total_length_ = n; }
    uint64_t total_length() const { return total_length_; }

    // Starts a clip: writes its header, then every frame read, unchanged.
    void StartRecording(std::unique_ptr<media::ClipSink> sink, const char* host, const char* channel);
    void StopRecording();
    bool recording();

    // LONG_TIME of the last frame read (0 before any). Takes no lock: the
    // streaming thread holds it while it searches for the next frame.
    uint32_t CurrentTime() const { return last_time_.load(std::memory_order_relaxed); }

    media::PcmRing& ring() { return ring_; }

private:
    void OnFrameBytes(const uint8_t* data, size_t n) override;
    void NoteFrame(const media::FRAME_HEADER& h);
    void DecodeAudio(const uint8_t* block, size_t length);

    std::mutex lock_;  // the source lock
    media::StreamAccess& access_;
    StreamEvents& events_;
    media::FrameReader reader_;
    media::PcmRing ring_;
    std::unique_ptr<media::ClipSink> clip_;
    bool clip_cut_ = false;
    std::atomic<uint64_t> total_length_{0};
    std::atomic<uint32_t> last_time_{0};
    uint32_t bytes_since_time_change_ = 0;
    std::unique_ptr<uint8_t[]> payload_;   // frames read past on the way to a video frame
    std::unique_ptr<int16_t[]> scratch_;   // decoded audio block
};

}  // namespace brenvik
