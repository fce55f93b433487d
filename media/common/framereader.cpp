#include "media/common/framereader.h"

#include <algorithm>
#include <cstring>

namespace media {

size_t FrameReader::Fill() {
    const size_t space = kBufferSize - count_;
    if (space == 0) return 0;
    size_t n = source_.Read(buf_ + count_, space);
    n = std::min(n, space);  // a source never gets to overrun us
    count_ += n;
    dry_ = n == 0;
    return n;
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

bool FrameReader::Resynchronise(uint64_t* skipped, uint64_t limit) {
    uint64_t s = 0;
    bool found = false;
    for (;;) {
        if (ScanForMagic(&s) == Scan::kFound) {
            found = true;
            break;
        }
        if (s >= limit || Fill() == 0) break;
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
    for (;;) {
        // Whatever is buffered goes first: a live source is asked for more only
        // when no complete frame is here, since its read waits for the next bytes.
        if (count_ >= sizeof(kFrameMagic) && HasFrameMagic(buf_)) {
            if (count_ >= kFrameHeaderSize) {
                FRAME_HEADER h;
                DecodeFrameHeader(buf_, count_, &h);
                const size_t whole = kFrameHeaderSize + h.length;
                if (h.length == 0) {
                    // A damaged header: look for the next magic behind it.
                    Discard(kFrameHeaderSize);
                    skipped_ += kFrameHeaderSize;
                    continue;
                }
                // A frame larger than the buffer is taken once the buffer is full.
                if (count_ >= std::min(whole, kBufferSize)) {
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
        } else if (ScanForMagic(&skipped_) == Scan::kFound) {
            continue;
        }

        // No complete frame buffered. The end is two empty reads in a row: a
        // source that had data at its last read is asked once more.
        const bool was_dry = dry_;
        if (Fill() == 0 && was_dry) return kEnd;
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
