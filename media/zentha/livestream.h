// The source filter's reading side: frames of all channels from the ring,
// audio decoded into the PCM ring, the next picture for the video pin (or,
// when the player has fallen behind, the next key frame after at least ten
// pictures dropped), and the channel of the last frame read for the tiles.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/common/framereader.h"
#include "media/common/pcmring.h"

namespace zentha {

class LiveStream {
public:
    static constexpr size_t kPcmCap = 65536;
    static constexpr size_t kMaxAudioBlock = 4100;  // larger blocks are skipped
    static constexpr int kCatchUpPictures = 10;

    // Called (with the source lock held) whenever a read finds no data.
    class Events {
    public:
        virtual ~Events() = default;
        virtual void OnEndOfData() = 0;
    };

    LiveStream(media::ByteSource& source, uint32_t mask, Events& events);

    // The next picture's payload into buf (its header in *header): 0 when the
    // data ended. catch_up: drop pictures as the player catches up (audio on
    // the way is dropped and the PCM ring emptied).
    size_t NextVideoFrame(uint8_t* buf, size_t capacity, bool catch_up, media::FRAME_HEADER* header);

    // The channel of the last frame read when the mask shows it, else 256.
    int current_channel() const { return current_.load(); }
    media::PcmRing& ring() { return ring_; }

private:
    bool ReadFrame(media::FRAME_HEADER* h);
    void DecodeAudio(const uint8_t* block, size_t length);

    std::mutex lock_;  // the source lock
    media::FrameReader reader_;
    uint32_t mask_;
    Events& events_;
    media::PcmRing ring_;
    std::atomic<int> current_;
    std::unique_ptr<uint8_t[]> payload_;
    std::unique_ptr<int16_t[]> scratch_;
};

}  // namespace zentha
