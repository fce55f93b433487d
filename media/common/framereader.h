// Finds frames in a byte stream: a 2048-byte reading buffer fed from a byte
// source, resynchronisation on the magic, and delivery of every complete frame
// as soon as it is in (including those still buffered when the source has
// ended). The source is read only when no complete frame is buffered, once
// per read, so a live frame never waits for the bytes behind it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/frame.h"

namespace media {

// Where the reader's bytes come from (host callback, ring, socket, file).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to n bytes into dst; 0 means no more data (for now). A live source
    // may wait for some, but returns what it has rather than waiting for n.
    virtual size_t Read(uint8_t* dst, size_t n) = 0;
};

// Receives every frame the reader consumes, delivered or skipped for its size,
// byte for byte: the 16 header bytes, then the payload in pieces (clip
// recording). A frame cut short by the end of the data arrives cut short.
class FrameTap {
public:
    virtual ~FrameTap() = default;
    virtual void OnFrameBytes(const uint8_t* data, size_t n) = 0;
};

class FrameReader {
public:
    static constexpr size_t kBufferSize = 2048;

    enum Status { kFrame, kEnd };

    explicit FrameReader(ByteSource& source) : source_(source) {}

    // Reads the next frame. On kFrame the header is in *header, its 16 raw bytes
    // in raw_header (when not null) and the payload in payload. A frame whose
    // payload does not fit `capacity` is consumed and skipped. kEnd: the source
    // ended before another complete frame; the frames still buffered when the
    // source ends are delivered first. A partial frame at the end is not
    // delivered; it stays buffered, so a source that later has more data (a
    // live ring) continues it.
    Status Next(FRAME_HEADER* header, uint8_t* raw_header, uint8_t* payload, size_t capacity);

    // Bytes the last Next call passed over without delivering them (damage
    // before a magic, zero-length headers, frames too large for the caller).
    uint64_t skipped() const { return skipped_; }

    // Optional; not owned. Null stops the tap.
    void SetTap(FrameTap* tap) { tap_ = tap; }

    // Empties the reading buffer (after the source was repositioned).
    void Clear();
    // Puts bytes at the front of the emptied buffer, as if just read (n <= kBufferSize).
    void Preload(const uint8_t* bytes, size_t n);
    // Drops the first n buffered bytes.
    void Discard(size_t n);
    // Scans the buffer and then the source for the magic; on success the buffer
    // starts with it and *skipped holds the bytes passed over. False when the
    // source ends first (the last three bytes stay buffered, *skipped counts
    // the rest), or once `limit` bytes were passed over without one.
    bool Resynchronise(uint64_t* skipped, uint64_t limit = UINT64_MAX);
    // Reads once from the source into the buffer's free room; returns the
    // bytes added (0: the source has nothing now, or the buffer is full).
    size_t Fill();

    size_t buffered() const { return count_; }
    const uint8_t* buffer() const { return buf_; }

private:
    enum class Scan { kFound, kNeedMore };
    Scan ScanForMagic(uint64_t* skipped);
    // Moves `length` payload bytes (the header already gone) to dst, or drops
    // them when dst is null; refills as needed. False when the data ends first.
    bool TakePayload(uint8_t* dst, size_t length);
    void Tap(const uint8_t* p, size_t n) {
        if (tap_ != nullptr && n > 0) tap_->OnFrameBytes(p, n);
    }

    ByteSource& source_;
    FrameTap* tap_ = nullptr;
    uint8_t buf_[kBufferSize] = {};
    size_t count_ = 0;
    uint64_t skipped_ = 0;
    bool dry_ = false;  // the source gave nothing at its last read
};

// A byte source over a memory block, for tests, tools and fuzzers.
class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size, size_t max_chunk = SIZE_MAX)
        : data_(data), size_(size), max_chunk_(max_chunk) {}
    size_t Read(uint8_t* dst, size_t n) override;
    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    void Seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t max_chunk_;
    size_t pos_ = 0;
};

}  // namespace media
