/*
 * Pulls frames from the host's stream and sends each where it belongs: video payloads to the
 * caller's buffer, audio through ADPCM decoding into the PCM ring, and the bytes seen by the
 * reader's tap to a clip being recorded. Reading, jumping, seeking and starting or stopping a clip
 * take the same lock, which also covers the bit-rate counter. Events are raised with that lock
 * held, so a handler must not call back into a locking method.
 */
#include "media/brenvik/streamcore.h"

#include <cstdio>
#include <cstring>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "media/common/longtime.h"
#include "media/brenvik/seekwalk.h"

namespace brenvik {

namespace {

// A host's 64-byte text field, which need not hold a NUL.
std::string FieldText(const char* field) {
    size_t n = 0;
    if (field)
        while (n < 64 && field[n] != 0) ++n;
    return std::string(field ? field : "", n);
}

}  // namespace

void BuildClipHeader(const char* host, const char* channel, uint8_t out[kClipHeaderSize]) {
    media::FRAME_HEADER h;
    h.type = media::kFrameFileHeader;
    h.length = uint16_t(media::kFileHeaderPayloadSize);
    media::EncodeFrameHeader(h, out);
    media::EncodeFileHeaderFrame(FieldText(host), FieldText(channel), out + media::kFrameHeaderSize);
}

StreamCore::StreamCore(media::StreamAccess& access, StreamEvents& events, int rate_level)
    : access_(access),
      events_(events),
      reader_(access),
      ring_(rate_level),
      payload_(new uint8_t[media::kFrameBufferSize]),
      scratch_(new int16_t[kScratchBytes / 2]) {
    reader_.SetTap(this);
}

StreamCore::~StreamCore() { reader_.SetTap(nullptr); }

void StreamCore::OnFrameBytes(const uint8_t* data, size_t n) {
    // After a cut clip_ stays set, so recording() still returns true until StopRecording; the flag
    // keeps OnClipCut to one report per clip.
    if (!clip_ || clip_cut_) return;
    clip_->Write(data, n);
    if (clip_->cut()) {
        clip_cut_ = true;
        events_.OnClipCut();
    }
}

void StreamCore::NoteFrame(const media::FRAME_HEADER& h) {
    // Payload bytes add up while frames share a time; a new time sends out both texts and starts
    // the sum again.
    if (h.time != last_time_.load(std::memory_order_relaxed)) {
        last_time_.store(h.time, std::memory_order_relaxed);
        media::LOCAL_DATE d;
        media::LOCAL_TIME t;
        media::LongToTime(h.time, &d, &t);
        char text[64];
        std::snprintf(text, sizeof(text), "%d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute,
                      t.second);
        events_.OnDisplayText(1, text);
        // The sum counts as one second's worth, whatever the gap between the two times: 64000
        // bytes give 64000 * 8 / 1024 = 500.
        std::snprintf(text, sizeof(text), "%u Kbps", unsigned(uint64_t(bytes_since_time_change_) * 8 / 1024));
        events_.OnDisplayText(2, text);
        bytes_since_time_change_ = 0;
    }
    bytes_since_time_change_ += h.length;
}

void StreamCore::DecodeAudio(const uint8_t* block, size_t length) {
    if (length < media::kAdpcmHeaderSize) return;
    size_t codes = length - media::kAdpcmHeaderSize;
    // A code byte holds two samples, so four bytes of PCM: 160 codes need 640 bytes, and 4096 fill
    // scratch_ exactly. A longer block is dropped whole, not cut.
    if (codes * 4 > kScratchBytes) return;
    size_t samples = media::AdpcmDecodeBlock(block, length, scratch_.get(), kScratchBytes / 2);
    ring_.Push(reinterpret_cast<const uint8_t*>(scratch_.get()), samples * 2);
}

size_t StreamCore::NextVideoFrame(uint8_t* buf, size_t capacity) {
    for (;;) {
        // Taken anew for each frame, so that a jump, seek or recording change can get in while
        // audio is being passed over.
        std::lock_guard<std::mutex> l(lock_);
        media::FRAME_HEADER h;
        // Frames other than video are read into our own buffer.
        if (reader_.Next(&h, nullptr, payload_.get(), media::kFrameBufferSize) != media::FrameReader::kFrame) {
            events_.OnEndOfData();
            return 0;
        }
        NoteFrame(h);
        if (media::IsVideoFrame(h.type)) {
            size_t n = h.length <= capacity ? h.length : capacity;
            std::memcpy(buf, payload_.get(), n);
            return n;
        }
        if (h.type == media::kFrameAudio) DecodeAudio(payload_.get(), h.length);
    }
}

bool StreamCore::Jump(uint64_t position) {
    std::lock_guard<std::mutex> l(lock_);
    ring_.Clear();
    reader_.Clear();
    // Read once, because SetTotalLength takes no lock and the test and the value passed on must
    // agree.
    const uint64_t length = total_length_;
    WalkResult r = JumpToKeyFrame(access_, reader_, position, nullptr, length > 0 ? length : kUnknownLengthLimit);
    if (r == WalkResult::kDataEnded) events_.OnEndOfData();
    return r == WalkResult::kPositioned;
}

bool StreamCore::SeekToTime(uint32_t target) {
    std::lock_guard<std::mutex> l(lock_);
    ring_.Clear();
    reader_.Clear();
    SeekHit hit;
    // The qualification is needed: the member of the same name hides the free function.
    WalkResult r = brenvik::SeekToTime(access_, total_length_, target, &hit);
    if (r == WalkResult::kDataEnded) events_.OnEndOfData();
    if (r != WalkResult::kPositioned) return false;
    // The reader starts with the bytes the seek handed back, before it takes more from the stream.
    reader_.Preload(hit.bytes, hit.count);
    return true;
}

void StreamCore::StartRecording(std::unique_ptr<media::ClipSink> sink, const char* host, const char* channel) {
    std::lock_guard<std::mutex> l(lock_);
    // This also destroys a clip still being recorded; a null sink therefore just ends recording.
    clip_ = std::move(sink);
    clip_cut_ = false;
    if (!clip_) return;
    uint8_t head[kClipHeaderSize];
    BuildClipHeader(host, channel, head);
    clip_->Write(head, sizeof(head));
    if (clip_->cut()) {
        clip_cut_ = true;
        events_.OnClipCut();
    }
}

void StreamCore::StopRecording() {
    std::lock_guard<std::mutex> l(lock_);
    clip_.reset();
}

bool StreamCore::recording() {
    std::lock_guard<std::mutex> l(lock_);
    return bool(clip_);
}

}  // namespace brenvik
