/*
 * Builds, packs and unpacks the datagrams that open, close and keep alive a live stream, and
 * converts multicast addresses between number and dotted text. The request builders all go through
 * Make, and EncodeStreamRequest packs what they return. Encoders and decoders use the same fixed
 * offsets after a 4-byte header, so an offset must change in both directions at once.
 */
#include "recorder/proto/stream.h"

#include <cstdio>

#include "base/bytes.h"

namespace proto {
namespace {

STREAMREQUEST Make(uint16_t reserved, uint16_t command, uint8_t session, uint32_t channel) {
    STREAMREQUEST r;
    r.header = CMDHEADER{reserved, command};
    r.session = session;
    r.channel = channel;
    return r;
}

}  // namespace

STREAMREQUEST MakeStreamOpen(uint8_t session, uint32_t channel) {
    return Make(kLiveOpenReserved, kCmdStreamOpen, session, channel);
}
STREAMREQUEST MakeStreamClose(uint8_t session, uint32_t channel) {
    return Make(0, kCmdStreamClose, session, channel);
}
STREAMREQUEST MakeKeepAlive(uint8_t session, uint32_t channel) {
    return Make(0, kCmdKeepAlive, session, channel);
}
// Sends the same command as MakeStreamOpen; the reserved word, 0 instead of 0x0100, marks that
// channel holds a mask.
STREAMREQUEST MakeFrameViewOpen(uint8_t session, uint32_t mask) {
    return Make(0, kCmdStreamOpen, session, mask);
}

void EncodeStreamRequest(const STREAMREQUEST& r, uint8_t out[kStreamRequestSize]) {
    EncodeCmdHeader(r.header, out);
    out[4] = r.session;
    base::PutU32BE(out + 5, r.channel);
}

bool DecodeStreamRequest(const uint8_t* in, size_t n, STREAMREQUEST* r) {
    // The length test comes first, so a short datagram is refused before any byte is read; bytes
    // past the ninth are ignored.
    if (n < kStreamRequestSize || !DecodeCmdHeader(in, n, &r->header)) return false;
    r->session = in[4];
    r->channel = base::GetU32BE(in + 5);
    return true;
}

void EncodeStreamReply(const STREAMREPLY& r, uint8_t out[kStreamReplySize]) {
    EncodeCmdHeader(r.header, out);
    out[4] = r.audio;
    out[5] = r.quality;
    out[6] = r.frame_rate;
    out[7] = r.standard;
    out[8] = r.resolution;
    out[9] = r.transport;
    base::PutU32BE(out + 10, r.group);
    base::PutU16BE(out + 14, r.port);
}

bool DecodeStreamReply(const uint8_t* in, size_t n, STREAMREPLY* r) {
    if (n < kStreamReplySize || !DecodeCmdHeader(in, n, &r->header)) return false;
    r->audio = in[4];
    r->quality = in[5];
    r->frame_rate = in[6];
    r->standard = in[7];
    r->resolution = in[8];
    r->transport = in[9];
    r->group = base::GetU32BE(in + 10);
    r->port = base::GetU16BE(in + 14);
    return true;
}

std::string GroupText(uint32_t group) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(group >> 24), unsigned((group >> 16) & 0xFF),
                  unsigned((group >> 8) & 0xFF), unsigned(group & 0xFF));
    return text;
}

bool ParseGroupText(const std::string& text, uint32_t* group) {
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        uint32_t part = 0;
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            part = part * 10 + uint32_t(text[i] - '0');
            // Checked at each digit, so part can't overflow: 256 fails at its third digit and 0001
            // at its fourth, while 007 passes as 7.
            if (++digits > 3 || part > 255) return false;
            ++i;
        }
        value = (value << 8) | part;
        if (++parts < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    // Text left after the fourth part fails, and group is written only on success.
    if (i != text.size()) return false;
    *group = value;
    return true;
}

}  // namespace proto
