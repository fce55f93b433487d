/*
 * Converts frame headers and the index and file-header payloads to and from fixed byte layouts,
 * with big-endian numbers. The decoders check pointer and size before reading and leave the
 * outputs untouched when they return false; the encoders check nothing and need an array of the
 * full size.
 */
#include "media/common/frame.h"

#include <cstring>

#include "media/common/bytes.h"

namespace media {

const uint8_t kFrameMagic[4] = {0x55, 0xAA, 0xAA, 0x55};

bool HasFrameMagic(const uint8_t* p) { return std::memcmp(p, kFrameMagic, 4) == 0; }

void EncodeFrameHeader(const FRAME_HEADER& h, uint8_t out[kFrameHeaderSize]) {
    std::memcpy(out, kFrameMagic, 4);
    PutU32BE(out + 4, h.back_link);
    PutU32BE(out + 8, h.time);
    out[12] = h.channel;
    out[13] = h.type;
    PutU16BE(out + 14, h.length);
}

bool DecodeFrameHeader(const uint8_t* in, size_t n, FRAME_HEADER* h) {
    // The size test must come before HasFrameMagic, which reads four bytes unchecked.
    if (in == nullptr || n < kFrameHeaderSize || !HasFrameMagic(in)) return false;
    h->back_link = GetU32BE(in + 4);
    h->time = GetU32BE(in + 8);
    h->channel = in[12];
    h->type = in[13];
    h->length = GetU16BE(in + 14);
    return true;
}

void EncodeIndexFrame(const INDEX_FRAME& f, uint8_t out[kIndexPayloadSize]) {
    for (int i = 0; i < 7; ++i) PutU32BE(out + 4 * i, f.back[i]);
}

bool DecodeIndexFrame(const uint8_t* in, size_t n, INDEX_FRAME* f) {
    if (in == nullptr || n < kIndexPayloadSize) return false;
    for (int i = 0; i < 7; ++i) f->back[i] = GetU32BE(in + 4 * i);
    return true;
}

// Thresholds fall from slot to slot, so the first one reached wins: d = 120 misses 1000 and 500
// and gives slot 2, while d = 3 or 0 reaches none and gives slot 6.
int IndexSlotFor(uint32_t d) {
    static const uint32_t kAtLeast[6] = {1000, 500, 100, 50, 10, 5};
    for (int i = 0; i < 6; ++i) {
        if (d >= kAtLeast[i]) return i;
    }
    return 6;
}

namespace {

constexpr size_t kNameField = 64;

void PutName(const std::string& s, uint8_t* field) {
    std::memset(field, 0, kNameField);
    // A 70-byte name is cut to 63 bytes, leaving the last zero from the memset in place.
    size_t n = s.size() < kNameField - 1 ? s.size() : kNameField - 1;  // keep the NUL
    std::memcpy(field, s.data(), n);
}

std::string GetName(const uint8_t* field) {
    // The bound ends a name without a NUL at 64 bytes, before the neighbouring field.
    size_t n = 0;
    while (n < kNameField && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

void EncodeFileHeaderFrame(const std::string& host, const std::string& channel,
                           uint8_t out[kFileHeaderPayloadSize]) {
    PutName(host, out);
    PutName(channel, out + kNameField);
}

bool DecodeFileHeaderFrame(const uint8_t* in, size_t n, std::string* host, std::string* channel) {
    if (in == nullptr || n < kFileHeaderPayloadSize) return false;
    if (host) *host = GetName(in);
    if (channel) *channel = GetName(in + kNameField);
    return true;
}

}  // namespace media
