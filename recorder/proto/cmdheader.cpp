/*
 * Reads and writes the 4-byte command header, both words big-endian. Only DecodeCmdHeader checks
 * its pointer and length; the other functions rely on the caller for a buffer of 4 bytes.
 */
#include "recorder/proto/cmdheader.h"

#include "base/bytes.h"

namespace proto {

void EncodeCmdHeader(const CMDHEADER& h, uint8_t* out) {
    base::PutU16BE(out, h.reserved);
    base::PutU16BE(out + 2, h.command);
}

bool DecodeCmdHeader(const uint8_t* in, size_t n, CMDHEADER* h) {
    if (in == nullptr || n < kCmdHeaderSize) return false;
    h->reserved = base::GetU16BE(in);
    h->command = base::GetU16BE(in + 2);
    return true;
}

void EncodeBareCommand(uint16_t command, uint8_t out[kCmdHeaderSize]) {
    EncodeCmdHeader(CMDHEADER{0, command}, out);
}

uint16_t CommandCodeOf(const uint8_t in[kCmdHeaderSize]) { return base::GetU16BE(in + 2); }

}  // namespace proto
