/*
 * Finds the start code that comes first in a frame and, for a stream header, walks its fields bit
 * by bit to reach the picture size. The fields have no fixed offsets, because optional groups
 * before the size shift what follows, so each must be read or skipped in order. A header that ends
 * too soon fails at the field it lacks, and the caller's record is written only after the last
 * check.
 */
#include "media/common/streamheader.h"

namespace media {
namespace {

// Reads the most significant bit first: three bits of 0xA0 give 5. A Read or Skip that would pass
// the end fails and leaves the position where it was.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : data_(data), bits_(length * 8) {}

    bool Read(int n, uint32_t* value) {
        if (n < 0 || n > 32 || pos_ + size_t(n) > bits_) return false;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            v = (v << 1) | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
        }
        *value = v;
        return true;
    }
    bool Skip(size_t n) {
        if (pos_ + n > bits_) return false;
        pos_ += n;
        return true;
    }
    // A byte begun counts as read: 65 bits make 9 bytes.
    size_t BytesRead() const { return (pos_ + 7) / 8; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

constexpr uint32_t kAspectExtended = 15;
constexpr uint32_t kShapeRectangular = 0;
constexpr uint32_t kShapeGrayscale = 3;

// Bits of vop_time_increment for a given resolution, as the decoder counts.
int TimeIncrementBits(uint32_t resolution) {
    // Counts the bits of the largest increment, resolution - 1, with a minimum of one: 30 gives 29
    // and 5 bits, 1 gives 0 and still 1 bit.
    int bits = 0;
    for (uint32_t v = resolution > 0 ? resolution - 1 : 0; v; v >>= 1) ++bits;
    return bits < 1 ? 1 : bits;
}

}  // namespace

StartCode FindFirstStart(const uint8_t* data, size_t length, size_t* at) {
    for (size_t i = 0; i + 3 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        uint8_t code = data[i + 3];
        // The low four bits are a layer number, so 0x20 to 0x2F all match. Other start codes are
        // passed over.
        if ((code & 0xF0) == 0x20) {
            *at = i;
            return StartCode::kStreamHeader;
        }
        if (code == 0xB6) {
            *at = i;
            return StartCode::kPicture;
        }
    }
    return StartCode::kNone;
}

bool ReadStreamHeader(const uint8_t* data, size_t length, StreamHeader* out) {
    BitReader bits(data, length);
    uint32_t v = 0, verid = 1, shape = 0, resolution = 0, width = 0, height = 0;
    if (!bits.Skip(32 + 1 + 8)) return false;  // start code, random access, object type
    if (!bits.Read(1, &v)) return false;       // is_object_layer_identifier
    if (v && (!bits.Read(4, &verid) || !bits.Skip(3))) return false;
    if (!bits.Read(4, &v)) return false;  // aspect_ratio_info
    if (v == kAspectExtended && !bits.Skip(16)) return false;
    if (!bits.Read(1, &v)) return false;  // vol_control_parameters
    if (v) {
        if (!bits.Skip(2 + 1) || !bits.Read(1, &v)) return false;  // chroma, low delay, vbv
        // The optional buffer parameters with their marker bits, 79 bits in all.
        if (v && !bits.Skip(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1)) return false;
    }
    if (!bits.Read(2, &shape)) return false;
    if (shape == kShapeGrayscale && verid != 1 && !bits.Skip(4)) return false;
    if (!bits.Skip(1) || !bits.Read(16, &resolution) || !bits.Skip(1)) return false;
    if (!bits.Read(1, &v)) return false;  // fixed_vop_rate
    if (v && !bits.Skip(TimeIncrementBits(resolution))) return false;
    if (shape != kShapeRectangular) return false;
    // Marker bits surround both sizes and are skipped unchecked. Thirteen bits allow 0 to 8191, so
    // a zero size is returned as read.
    if (!bits.Skip(1) || !bits.Read(13, &width) || !bits.Skip(1) || !bits.Read(13, &height) ||
        !bits.Skip(1)) {
        return false;
    }
    out->width = int(width);
    out->height = int(height);
    out->end = bits.BytesRead();
    return true;
}

}  // namespace media
