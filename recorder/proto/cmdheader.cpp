#include "recorder/proto/cmdheader.h"

#include "media/common/bytes.h"

namespace proto {

void EncodeCmdHeader(const CMDHEADER& h, uint8_t* out) {
    media::PutU16BE(out, h.reserved);
    media::PutU16BE(out + 2, h.command);
}

bool DecodeCmdHeader(const uint8_t* in, size_t n, CMDHEADER* h) {
    if (in == nullptr || n < kCmdHeaderSize) return false;
    h->reserved = media::GetU16BE(in);
    h->command = media::GetU16BE(in + 2);
    return true;
}

void EncodeBareCommand(uint16_t command, uint8_t out[kCmdHeaderSize]) {
    EncodeCmdHeader(CMDHEADER{0, command}, out);
}

uint16_t CommandCodeOf(const uint8_t in[kCmdHeaderSize]) { return media::GetU16BE(in + 2); }

}  // namespace proto
