// The picture size a stream header (video object layer) announces, read
// before Xvid sees the header: a decoder made for one size never gets the
// header of another, so it never writes pictures of another size.
#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

enum class StartCode { kNone, kPicture, kStreamHeader };

// The first picture (VOP) or stream header (VOL) start code in data, in the
// order the decoder meets them; *at is its offset.
StartCode FindFirstStart(const uint8_t* data, size_t length, size_t* at);

struct StreamHeader {
    int width = 0;
    int height = 0;
    size_t end = 0;  // bytes read, start code included, rounded up
};

// Reads the stream header at data (its start code first). False when it is
// cut short or describes something other than a rectangular picture.
bool ReadStreamHeader(const uint8_t* data, size_t length, StreamHeader* out);

}  // namespace media
