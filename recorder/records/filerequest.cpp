/*
 * Packs and unpacks the 12-byte file request and the 4-byte reply, which is a bare command header
 * whose code carries the answer.
 */
#include "recorder/records/filerequest.h"

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"

namespace korvex {

void EncodeFileRequest(const FILEREQUEST& r, uint8_t out[kFileRequestSize]) {
    proto::EncodeBareCommand(r.command, out);
    base::PutU32BE(out + 4, r.file_tag);
    base::PutU32BE(out + 8, 0);
}

bool DecodeFileRequest(const uint8_t* in, size_t n, FILEREQUEST* r) {
    if (in == nullptr || r == nullptr || n < kFileRequestSize) return false;
    // Any command is accepted, so the caller must tell download, playback and close apart.
    r->command = proto::CommandCodeOf(in);
    r->file_tag = base::GetU32BE(in + 4);
    return true;
}

uint16_t FileReplyCode(const uint8_t reply[kFileReplySize]) { return proto::CommandCodeOf(reply); }

void EncodeFileReply(uint16_t code, uint8_t out[kFileReplySize]) { proto::EncodeBareCommand(code, out); }

}  // namespace korvex
