/*
 * Finds a frame header to continue from, by two walks that seek the stream, read a few bytes and
 * decode them. SeekToTime walks backward from near the end, following index frames and back-links,
 * and falls back on ScanBack where no header decodes. JumpToKeyFrame walks forward and leaves the
 * reader primed with the header it found.
 */
#include "media/brenvik/seekwalk.h"

#include <cstring>

namespace brenvik {

namespace {

// The nearest magic at or before q - 512, searched window by window backwards.
WalkResult ScanBack(media::StreamAccess& s, int64_t q, int64_t* found) {
    uint8_t window[kScanWindow];
    // Windows overlap by three bytes, so a four-byte magic across a border is still found. For q =
    // 2000 they start at 1488, 976 and 464; the bytes before 464 are not searched.
    for (int64_t p = q - kScanStep; p >= 0; p -= kScanStep) {
        s.Seek(uint64_t(p));
        size_t n = media::ReadFully(s, window, kScanWindow);
        if (n == 0) return WalkResult::kDataEnded;
        // The first match in a window wins. It lies at most 511 bytes in, so even in the first
        // window it is below q, as SeekToTime's progress check demands.
        for (size_t i = 0; i + 4 <= n; ++i) {
            if (media::HasFrameMagic(window + i)) {
                *found = p + int64_t(i);
                return WalkResult::kPositioned;
            }
        }
    }
    return WalkResult::kFailed;
}

}  // namespace

WalkResult SeekToTime(media::StreamAccess& s, uint64_t total_length, uint32_t target, SeekHit* hit) {
    int64_t q = int64_t(total_length) - 512;
    if (q <= 0) return WalkResult::kFailed;
    uint8_t probe[kSeekProbeSize];
    for (;;) {
        s.Seek(uint64_t(q));
        size_t n = media::ReadFully(s, probe, sizeof(probe));
        if (n == 0) return WalkResult::kFailed;

        int64_t next;
        media::FRAME_HEADER h;
        if (media::DecodeFrameHeader(probe, n, &h)) {
            if (h.time <= target) {
                hit->position = uint64_t(q);
                // The stream now stands n bytes behind the header, so the bytes read are handed
                // over along with the position.
                std::memcpy(hit->bytes, probe, n);
                hit->count = n;
                return WalkResult::kPositioned;
            }
            media::INDEX_FRAME index;
            if (h.type == media::kFrameIndex &&
                media::DecodeIndexFrame(probe + media::kFrameHeaderSize, n - media::kFrameHeaderSize, &index)) {
                // h.time is above target here, so the difference cannot wrap.
                next = q - int64_t(index.back[media::IndexSlotFor(h.time - target)]);
            } else {
                // The link is counted without the header: q = 5000 with a back_link of 984 leads
                // to 5000 - 16 - 984 = 4000.
                next = q - int64_t(media::kFrameHeaderSize) - int64_t(h.back_link);
            }
        } else {
            WalkResult r = ScanBack(s, q, &next);
            if (r != WalkResult::kPositioned) return r;
        }
        if (next <= 0 || next >= q) return WalkResult::kFailed;
        q = next;
    }
}

WalkResult JumpToKeyFrame(media::StreamAccess& s, media::FrameReader& reader, uint64_t position, uint64_t* found,
                          uint64_t limit) {
    uint64_t p = position;
    uint8_t head[media::kFrameHeaderSize];
    for (;;) {
        if (p >= limit) return WalkResult::kFailed;
        reader.Clear();
        s.Seek(p);
        size_t n = media::ReadFully(s, head, sizeof(head));
        if (n == 0) return WalkResult::kFailed;
        media::FRAME_HEADER h;
        if (media::DecodeFrameHeader(head, n, &h) && h.type == media::kFrameKey) {
            // The stream is already past these bytes, so the reader gets them back.
            reader.Preload(head, n);
            if (found) *found = p;
            return WalkResult::kPositioned;
        }
        // Search on behind those 16 bytes.
        reader.Clear();
        uint64_t skipped = 0;
        if (!reader.Resynchronise(&skipped)) return WalkResult::kDataEnded;
        // The search began behind the header bytes: p = 1000 with 200 skipped gives 1216. The next
        // round seeks there and tests for a key frame.
        p += uint64_t(media::kFrameHeaderSize) + skipped;
    }
}

}  // namespace brenvik
