/*
 * Turns a stream of frames into PCM samples, and moves that stream to a key frame by byte position
 * or by time. NextSample, Jump and SeekToTime share one reader, one source and last_time_, and
 * hold lock_ while they use them. The reader hands frame bytes to OnFrameBytes, which feeds the
 * recording and takes no lock itself, because the reader is used only under lock_.
 */
#include "media/ostrel/audiostream.h"

#include <climits>

#include "media/common/adpcm.h"
#include "media/common/bytes.h"
#include "media/common/frame.h"

namespace ostrel {

bool WalkToKeyFrame(media::StreamAccess& s, media::FrameReader& reader, uint64_t position, uint32_t min_time,
                    media::FRAME_HEADER* found) {
    reader.Clear();
    // Every step moves forward by at least one byte, and the bounds end a walk
    // over data that never ends.
    uint64_t scan_left = kWalkScan;
    for (uint32_t step = 0;; ++step) {
        if (step >= kWalkFrames || position > UINT32_MAX) return false;
        s.Seek(position);
        uint8_t head[media::kFrameHeaderSize];
        if (media::ReadFully(s, head, sizeof head) < sizeof head) return false;
        media::FRAME_HEADER h;
        if (media::DecodeFrameHeader(head, sizeof head, &h)) {
            if (h.type == media::kFrameKey && h.time >= min_time) {
                // The source already stands behind the header, so its bytes go back into the
                // reader; otherwise the next read would start at the payload and take it for a
                // header.
                reader.Preload(head, sizeof head);
                if (found) *found = h;
                return true;
            }
            position += media::kFrameHeaderSize + h.length;
            continue;
        }
        // The bytes that failed to decode may hold the start of a real header, so the search
        // begins with them and skipped counts from position.
        reader.Preload(head, sizeof head);
        uint64_t skipped = 0;
        const bool synced = reader.Resynchronise(&skipped, scan_left);
        reader.Clear();
        // A skip of 0 would examine the same position again, and one above scan_left would wrap
        // the subtraction below.
        if (!synced || skipped == 0 || skipped > scan_left) return false;
        scan_left -= skipped;
        position += skipped;
    }
}

AudioStream::AudioStream(media::StreamAccess& access, void (*on_end)(void*), void* context, void (*on_cut)(void*))
    : access_(access), on_end_(on_end), on_cut_(on_cut), context_(context), reader_(access),
      pcm_(new int16_t[kSampleSize / 2]) {
    reader_.SetTap(this);
}

AudioStream::~AudioStream() = default;

size_t AudioStream::NextSample(uint8_t* out, size_t capacity) {
    // pcm_ holds 1024 values, so 2048 bytes is the most one call can decode, whatever the caller
    // offers.
    if (capacity > kSampleSize) capacity = kSampleSize;
    bool ended = false;
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> l(lock_);
        for (;;) {
            media::FRAME_HEADER h;
            if (reader_.Next(&h, nullptr, frame_, sizeof frame_) != media::FrameReader::kFrame) {
                ended = true;
                break;
            }
            // Set before the type check, so frames other than audio move CurrentTime too.
            last_time_ = h.time;
            if (h.type != media::kFrameAudio) continue;
            const size_t samples = media::AdpcmSampleCount(h.length);
            if (samples == 0 || samples * 2 > capacity) continue;
            const size_t n = media::AdpcmDecodeBlock(frame_, h.length, pcm_.get(), capacity / 2);
            for (size_t i = 0; i < n; ++i) media::PutI16LE(out + 2 * i, pcm_[i]);
            bytes = n * 2;
            break;
        }
    }
    // Called after the lock is released, so the callback may use the stream again without
    // deadlocking on lock_.
    if (ended && on_end_) on_end_(context_);
    return bytes;
}

bool AudioStream::Jump(uint32_t position) {
    std::lock_guard<std::mutex> l(lock_);
    media::FRAME_HEADER h;
    if (!WalkToKeyFrame(access_, reader_, position, 0, &h)) return false;
    last_time_ = h.time;
    return true;
}

bool AudioStream::SeekToTime(uint32_t target) {
    std::lock_guard<std::mutex> l(lock_);
    media::FRAME_HEADER h;
    // Walks from the start of the data, so a target earlier than the current position is found
    // too.
    if (!WalkToKeyFrame(access_, reader_, 0, target, &h)) return false;
    last_time_ = h.time;
    return true;
}

void AudioStream::StartRecording(std::unique_ptr<media::ClipSink> sink) {
    std::lock_guard<std::mutex> l(lock_);
    clip_ = std::move(sink);
}

void AudioStream::StopRecording() {
    std::lock_guard<std::mutex> l(lock_);
    clip_.reset();
}

uint32_t AudioStream::CurrentTime() {
    std::lock_guard<std::mutex> l(lock_);
    return last_time_;
}

void AudioStream::OnFrameBytes(const uint8_t* data, size_t n) {
    if (!clip_) return;
    clip_->Write(data, n);
    if (!clip_->cut()) return;
    // The sink is destroyed before the callback, so later bytes find no clip and the cut is told
    // once. lock_ is held here, so on_cut_ must not call back into the stream.
    clip_.reset();
    if (on_cut_) on_cut_(context_);
}

}  // namespace ostrel
