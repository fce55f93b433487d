// The host's stream as the engine reads it: sequential reads from the host's
// read callback and absolute positioning through its seek callback.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/framereader.h"

namespace brenvik {

class StreamAccess : public media::ByteSource {
public:
    // Up to n bytes in stream order; 0 means the stream has ended (or is gone).
    size_t Read(uint8_t* dst, size_t n) override = 0;
    // The next read starts at this byte of the stream.
    virtual void Seek(uint32_t position) = 0;
};

// Reads until n bytes have come or a read gives nothing; returns the count.
size_t ReadFully(StreamAccess& s, uint8_t* dst, size_t n);

}  // namespace brenvik
