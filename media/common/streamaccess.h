// A player's stream as an engine reads it (the host's callbacks, a receiver's
// ring, a peer answering requests): sequential reads and absolute
// positioning; and where a clip of what was read goes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/framereader.h"

namespace media {

class StreamAccess : public ByteSource {
public:
    // Up to n bytes in stream order; 0 means the stream has ended (or is gone).
    size_t Read(uint8_t* dst, size_t n) override = 0;
    // The next read starts at this byte of the stream (files pass 4 GB).
    virtual void Seek(uint64_t position) = 0;
};

// Reads until n bytes have come or a read gives nothing; returns the count.
size_t ReadFully(StreamAccess& s, uint8_t* dst, size_t n);

// Where a clip goes (the host's file). Write failures are not reported.
class ClipSink {
public:
    virtual ~ClipSink() = default;
    virtual void Write(const uint8_t* data, size_t n) = 0;
    // True once the file took no more (a full disk): the clip ends there.
    virtual bool cut() const { return false; }
};

}  // namespace media
