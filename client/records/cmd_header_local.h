// The 4-byte command header in front of every command and reply: a reserved
// 16-bit word (0) and the big-endian command code.
#pragma once
#include <cstdint>

#include "bytes.h"

namespace korvex::detail {

inline void PutCommandHeader(uint8_t* out, uint16_t code) {
    media::PutU16BE(out, 0);
    media::PutU16BE(out + 2, code);
}
inline uint16_t GetCommandCode(const uint8_t* in) { return media::GetU16BE(in + 2); }

}  // namespace korvex::detail
