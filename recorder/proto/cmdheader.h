// CMDHEADER: the 4 bytes in front of every command, reply and control
// datagram: a 16-bit reserved word and the big-endian command code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace proto {

constexpr size_t kCmdHeaderSize = 4;

struct CMDHEADER {
    uint16_t reserved = 0;  // bytes 0-1 as a big-endian word: 01 00 is 0x0100
    uint16_t command = 0;
};

void EncodeCmdHeader(const CMDHEADER& h, uint8_t* out);
// False when fewer than 4 bytes are given.
bool DecodeCmdHeader(const uint8_t* in, size_t n, CMDHEADER* h);
// A request of only a header (the 4-byte commands).
void EncodeBareCommand(uint16_t command, uint8_t out[kCmdHeaderSize]);
// The command field of a header known to hold 4 bytes.
uint16_t CommandCodeOf(const uint8_t in[kCmdHeaderSize]);

}  // namespace proto
