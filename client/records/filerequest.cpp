/*
 * Packs and unpacks file requests and their replies, big-endian behind the shared command header.
 * A request is 12 bytes: header, file tag and a zero word.
 */
#include "filerequest.h"

#include "bytes.h"
#include "cmd_header_local.h"

namespace korvex {

void EncodeFileRequest(const FILEREQUEST& r, uint8_t out[kFileRequestSize]) {
    detail::PutCommandHeader(out, r.command);
    media::PutU32BE(out + 4, r.file_tag);
    media::PutU32BE(out + 8, 0);
}

// Longer input is accepted and the last word is not read; on false *r stays unchanged.
bool DecodeFileRequest(const uint8_t* in, size_t n, FILEREQUEST* r) {
    if (in == nullptr || r == nullptr || n < kFileRequestSize) return false;
    r->command = detail::GetCommandCode(in);
    r->file_tag = media::GetU32BE(in + 4);
    return true;
}

uint16_t FileReplyCode(const uint8_t reply[kFileReplySize]) { return detail::GetCommandCode(reply); }

void EncodeFileReply(uint16_t code, uint8_t out[kFileReplySize]) { detail::PutCommandHeader(out, code); }

}  // namespace korvex
