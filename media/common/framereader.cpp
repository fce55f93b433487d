#include "media/common/framereader.h"

#include <algorithm>
#include <cstring>

namespace media {

size_t FrameReader::Fill() {
    size_t added = 0;
    while (count_ < kBufferSize) {
        size_t n = source_.Read(buf_ + count_, kBufferSize - count_);
        if (n == 0) {
            dry_ = true;
            return added;
        }
        n = std::min(n, kBufferSize - count_);  // a source never gets to overrun us
        count_ += n;
        added += n;
    }
    dry_ = false;
    return added;
}

void FrameReader::Clear() {
    count_ = 0;
    dry_ = false;
}

void FrameReader::Preload(const uint8_t* bytes, size_t n) {
    Clear();
    count_ = std::min(n, kBufferSize);
    if (count_ > 0) std::memcpy(buf_, bytes, count_);
}

void FrameReader::Discard(size_t n) {
    n = std::min(n, count_);
    if (n == 0) return;
    count_ -= n;
    if (count_ > 0) std::memmove(buf_, buf_ + n, count_);
}

FrameReader::Scan FrameReader::ScanForMagic(uint64_t* skipped) {
    if (count_ < sizeof(kFrameMagic)) return Scan::kNeedMore;
    const size_t last = count_ - sizeof(kFrameMagic);
    for (size_t i = 0; i <= last; ++i) {
        if (buf_[i] == kFrameMagic[0] && HasFrameMagic(buf_ + i)) {
            Discard(i);
            *skipped += i;
            return Scan::kFound;
        }
    }
    // Keep the last three bytes: they may start a magic that the next read completes.
    const size_t drop = count_ - (sizeof(kFrameMagic) - 1);
    Discard(drop);
    *skipped += drop;
    return Scan::kNeedMore;
}

bool FrameReader::Resynchronise(uint64_t* skipped) {
    uint64_t s = 0;
    bool found = false;
    for (;;) {
        if (ScanForMagic(&s) == Scan::kFound) {
            found = true;
            break;
        }
        if (Fill() == 0) break;
    }
    if (skipped != nullptr) *skipped = s;
    return found;
}

bool FrameReader::TakePayload(uint8_t* dst, size_t length) {
    size_t done = 0;
    while (done < length) {
        if (count_ == 0 && Fill() == 0) return false;
        const size_t take = std::min(length - done, count_);
        if (dst != nullptr) std::memcpy(dst + done, buf_, take);
        Tap(buf_, take);
        Discard(take);
        done += take;
    }
    return true;
}

FrameReader::Status FrameReader::Next(FRAME_HEADER* header, uint8_t* raw_header, uint8_t* payload,
                                      size_t capacity) {
    skipped_ = 0;
    bool tried = false;  // this call asked the source and found it dry
    for (;;) {
        if (!dry_) {
            Fill();
            if (dry_) tried = true;
        }

        bool need_more = false;
        if (count_ >= sizeof(kFrameMagic) && HasFrameMagic(buf_)) {
            if (count_ < kFrameHeaderSize) {
                need_more = true;
            } else {
                FRAME_HEADER h;
                DecodeFrameHeader(buf_, count_, &h);
                const size_t whole = kFrameHeaderSize + h.length;
                if (h.length == 0) {
                    // A damaged header: look for the next magic behind it.
                    Discard(kFrameHeaderSize);
                    skipped_ += kFrameHeaderSize;
                    continue;
                }
                if (count_ < std::min(whole, kBufferSize)) {
                    need_more = true;  // only when the source is dry: a full buffer holds that much
                } else {
                    uint8_t raw[kFrameHeaderSize];
                    std::memcpy(raw, buf_, kFrameHeaderSize);
                    Tap(raw, kFrameHeaderSize);
                    Discard(kFrameHeaderSize);
                    const bool fits = payload != nullptr && h.length <= capacity;
                    if (!TakePayload(fits ? payload : nullptr, h.length)) {
                        dry_ = false;
                        return kEnd;  // the data ended inside a frame too large to hold back
                    }
                    if (!fits) {
                        skipped_ += whole;
                        continue;
                    }
                    if (header != nullptr) *header = h;
                    if (raw_header != nullptr) std::memcpy(raw_header, raw, kFrameHeaderSize);
                    return kFrame;
                }
            }
        } else if (ScanForMagic(&skipped_) == Scan::kNeedMore) {
            need_more = true;
        }

        if (!need_more || !dry_) continue;
        // No complete frame in the buffer and the source was dry. If it was dry
        // at an earlier call only, ask it once more before giving up.
        dry_ = false;
        if (tried) return kEnd;
    }
}

size_t MemorySource::Read(uint8_t* dst, size_t n) {
    size_t left = size_ - pos_;
    size_t take = std::min(std::min(n, max_chunk_), left);
    if (take > 0) std::memcpy(dst, data_ + pos_, take);
    pos_ += take;
    return take;
}

}  // namespace media
