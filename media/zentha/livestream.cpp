/*
 * Reads one interleaved stream under a single lock and stops at the next picture, so audio
 * advances only as pictures are asked for. Each frame passes through the shared payload_ and is
 * used before the next read replaces it.
 */
#include "media/zentha/livestream.h"

#include <cstring>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "media/zentha/tiling.h"

namespace zentha {

LiveStream::LiveStream(media::ByteSource& source, uint32_t mask, Events& events)
    : reader_(source),
      mask_(mask & 0xFFFFu),
      events_(events),
      ring_(media::PcmRing::Fixed{kPcmCap, false}),
      current_(kNoChannel),
      payload_(new uint8_t[media::kFrameBufferSize]),
      scratch_(new int16_t[kMaxAudioBlock * 2]) {}

bool LiveStream::ReadFrame(media::FRAME_HEADER* h) {
    // OnEndOfData runs with lock_ held, and std::mutex does not nest, so a handler must not call
    // NextVideoFrame.
    if (reader_.Next(h, nullptr, payload_.get(), media::kFrameBufferSize) != media::FrameReader::kFrame) {
        events_.OnEndOfData();
        return false;
    }
    // Testing channel < 16 first keeps the shift within the sixteen mask bits.
    current_.store(h->channel < 16 && (mask_ & (1u << h->channel)) ? int(h->channel) : kNoChannel);
    return true;
}

void LiveStream::DecodeAudio(const uint8_t* block, size_t length) {
    if (length < media::kAdpcmHeaderSize || length > kMaxAudioBlock) return;
    const size_t samples = media::AdpcmDecodeBlock(block, length, scratch_.get(), kMaxAudioBlock * 2);
    ring_.Push(reinterpret_cast<const uint8_t*>(scratch_.get()), samples * 2);
}

size_t LiveStream::NextVideoFrame(uint8_t* buf, size_t capacity, bool catch_up, media::FRAME_HEADER* header) {
    std::lock_guard<std::mutex> l(lock_);
    media::FRAME_HEADER h;
    if (catch_up) {
        ring_.Clear();
        int left = kCatchUpPictures;
        for (;;) {
            if (!ReadFrame(&h)) return 0;
            // Tested before counting: a key frame that is itself the tenth picture is dropped, and
            // the next key frame ends the loop.
            if (h.type == media::kFrameKey && left <= 0) break;
            if (media::IsVideoFrame(h.type)) --left;
        }
    } else {
        for (;;) {
            if (!ReadFrame(&h)) return 0;
            if (media::IsVideoFrame(h.type)) break;
            if (h.type == media::kFrameAudio) DecodeAudio(payload_.get(), h.length);
        }
    }
    // A picture longer than capacity is cut, while *header keeps its full length.
    const size_t n = h.length <= capacity ? h.length : capacity;
    if (n > 0) std::memcpy(buf, payload_.get(), n);
    if (header != nullptr) *header = h;
    return n;
}

}  // namespace zentha
