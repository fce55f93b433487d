// Stream frames: the 16-byte header in front of every frame in files and on the
// wire, and the payloads of the index (type 5) and file-header (type 6) frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace media {

constexpr size_t kFrameHeaderSize = 16;
constexpr size_t kMaxFramePayload = 65535;       // the length field is 16 bits
constexpr size_t kFrameBufferSize = 65536;       // holds any payload
extern const uint8_t kFrameMagic[4];             // 55 AA AA 55

enum FrameType : uint8_t {
    kFrameKey = 0,         // key picture
    kFrameVideo1 = 1,      // dependent picture
    kFrameVideo2 = 2,      // dependent picture
    kFrameAudio = 3,       // one ADPCM_BLOCK
    kFrameNotRendered = 4,
    kFrameIndex = 5,       // seven back-offsets
    kFrameFileHeader = 6,  // host and channel names
};
inline bool IsVideoFrame(uint8_t type) { return type < kFrameAudio; }

// Host-order view of FRAME_HEADER (on the wire everything is big-endian).
struct FRAME_HEADER {
    uint32_t back_link = 0;  // payload length of the preceding frame, 0 if unknown
    uint32_t time = 0;       // LONG_TIME, 0 in frames without a time
    uint8_t channel = 0;
    uint8_t type = 0;
    uint16_t length = 0;     // payload bytes after the header
};

bool HasFrameMagic(const uint8_t* p);  // p must hold 4 bytes
void EncodeFrameHeader(const FRAME_HEADER& h, uint8_t out[kFrameHeaderSize]);
// False when fewer than 16 bytes are given or they do not start with the magic.
bool DecodeFrameHeader(const uint8_t* in, size_t n, FRAME_HEADER* h);

// Index frame (type 5): 28 bytes, seven big-endian back-offsets measured back
// from the index frame's own header position.
constexpr size_t kIndexPayloadSize = 28;
struct INDEX_FRAME {
    uint32_t back[7] = {};  // >=1000 s, 500-999, 100-499, 50-99, 10-49, 5-9, 1-4
};
void EncodeIndexFrame(const INDEX_FRAME& f, uint8_t out[kIndexPayloadSize]);
bool DecodeIndexFrame(const uint8_t* in, size_t n, INDEX_FRAME* f);
// Slot of INDEX_FRAME::back to use when the index frame's time lies d seconds
// after the wanted time.
int IndexSlotFor(uint32_t d);

// File-header frame (type 6): 128 bytes, host name char[64] and channel name
// char[64], each NUL-terminated and zero padded.
constexpr size_t kFileHeaderPayloadSize = 128;
void EncodeFileHeaderFrame(const std::string& host, const std::string& channel,
                           uint8_t out[kFileHeaderPayloadSize]);
bool DecodeFileHeaderFrame(const uint8_t* in, size_t n, std::string* host, std::string* channel);

}  // namespace media
