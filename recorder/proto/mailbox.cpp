/*
 * Converts the two command blocks between their fixed byte layouts and the structs. Numbers are
 * built byte by byte, so neither the host's byte order nor the buffer's alignment matters. The
 * decoders check the length once before any read, and the encoders zero the whole block first,
 * which gives short texts their terminator and the gaps between fields a fixed value.
 */
#include "recorder/proto/mailbox.h"

#include <cstring>

namespace proto {

namespace {

// Each byte is widened to uint32_t before its shift, since a signed int shifted by 24 could reach
// the sign bit.
int32_t GetI32LE(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

uint16_t GetU16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutI32LE(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void PutU16LE(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Up to the terminator, and never past the field's 31st byte: the writer is
// another program and may leave the field unterminated.
std::string FieldText(const uint8_t* p) {
    size_t n = 0;
    while (n < kMailboxTextField - 1 && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Adds no terminator: the field must already be zeroed. A 32-character text fills it, and
// FieldText then returns the first 31.
void PutText(uint8_t* p, const std::string& s) {
    std::memcpy(p, s.data(), s.size() < kMailboxTextField ? s.size() : kMailboxTextField);
}

}  // namespace

bool DecodeMonitorCommand(const uint8_t* in, size_t n, MONITORCOMMAND* out) {
    if (!in || n < kMonitorCommandSize) return false;
    out->channel = GetI32LE(in);
    out->password = FieldText(in + 4);
    out->host = FieldText(in + 36);
    out->port = GetU16LE(in + 68);
    out->command = GetI32LE(in + 72);
    out->key = GetI32LE(in + 76);
    return true;
}

bool DecodeSwitchCommand(const uint8_t* in, size_t n, SWITCHCOMMAND* out) {
    if (!in || n < kSwitchCommandSize) return false;
    out->password = FieldText(in);
    out->host = FieldText(in + 32);
    out->port = GetU16LE(in + 64);
    // Number and state each begin a four-byte slot whose other three bytes are ignored.
    out->switch_number = in[68];
    out->state = in[72];
    return true;
}

void EncodeMonitorCommand(const MONITORCOMMAND& c, uint8_t out[kMonitorCommandSize]) {
    std::memset(out, 0, kMonitorCommandSize);
    PutI32LE(out, c.channel);
    PutText(out + 4, c.password);
    PutText(out + 36, c.host);
    PutU16LE(out + 68, c.port);
    PutI32LE(out + 72, c.command);
    PutI32LE(out + 76, c.key);
}

void EncodeSwitchCommand(const SWITCHCOMMAND& c, uint8_t out[kSwitchCommandSize]) {
    std::memset(out, 0, kSwitchCommandSize);
    PutText(out, c.password);
    PutText(out + 32, c.host);
    PutU16LE(out + 64, c.port);
    out[68] = c.switch_number;
    out[72] = c.state;
}

}  // namespace proto
