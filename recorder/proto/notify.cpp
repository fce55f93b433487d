/*
 * Packs and unpacks the datagrams of a status report, with big-endian numbers at fixed offsets. A
 * receiver reads the type from the header first and then picks the decoder for what follows,
 * because the record datagrams carry no type of their own. The decoders test pointer and size
 * before they write, so a false return leaves the output as it was. Field values are passed on
 * without a range check.
 */
#include "recorder/proto/notify.h"

#include "base/bytes.h"
#include "recorder/proto/commands.h"

namespace proto {

void EncodeNotifyHeader(uint16_t type, uint8_t out[kNotifyHeaderSize]) {
    base::PutU16BE(out, 0);
    base::PutU16BE(out + 2, type);
}

// Accepts more than the 4 header bytes because a run-log report carries its data in the same
// datagram. The type may still be unknown, which IsNotifyType tells, and the first word is not
// looked at.
bool DecodeNotifyType(const uint8_t* in, size_t n, uint16_t* type) {
    if (in == nullptr || n < kNotifyHeaderSize || n > kNotifyDatagramMax) return false;
    *type = base::GetU16BE(in + 2);
    return true;
}

// A range test, so it relies on the report codes being consecutive.
bool IsNotifyType(uint16_t type) { return type >= kCmdReportChannels && type <= kCmdReportDisk; }

void EncodeNotifyWord(uint16_t value, uint8_t out[kNotifyCountSize]) { base::PutU16BE(out, value); }

bool DecodeNotifyWord(const uint8_t* in, size_t n, uint16_t* value) {
    if (in == nullptr || n != kNotifyCountSize) return false;
    *value = base::GetU16BE(in);
    return true;
}

void EncodeNotifyChannel(const NOTIFY_CHANNEL& c, uint8_t out[kNotifyChannelSize]) {
    base::PutU32BE(out, c.channel);
    base::PutU16BE(out + 4, c.signal);
    base::PutU16BE(out + 6, c.state);
    base::PutU16BE(out + 8, c.event);
}

// Bytes past the tenth are ignored. A 12-byte user record passes too, so the caller must know
// which report is open.
bool DecodeNotifyChannel(const uint8_t* in, size_t n, NOTIFY_CHANNEL* c) {
    if (in == nullptr || n < kNotifyChannelSize || n > kNotifyDatagramMax) return false;
    c->channel = base::GetU32BE(in);
    c->signal = base::GetU16BE(in + 4);
    c->state = base::GetU16BE(in + 6);
    c->event = base::GetU16BE(in + 8);
    return true;
}

size_t EncodeNotifyRunLog(const NOTIFY_RUNLOG& r, uint8_t out[kNotifyDatagramMax]) {
    EncodeNotifyHeader(kCmdReportRunLog, out);
    base::PutU16BE(out + 4, r.year);
    out[6] = r.month;
    out[7] = r.day;
    out[8] = r.hour;
    out[9] = r.minute;
    out[10] = r.second;
    out[11] = 0;
    // One byte is held back for the NUL: 64 - 12 - 1 leaves 51 for text. A 60-character text is
    // cut to 51, its NUL lands at offset 63 and the size returned is 64; a 5-character text gives
    // 18.
    size_t room = kNotifyDatagramMax - kNotifyRunLogTextOffset - 1;
    size_t len = r.text.size() < room ? r.text.size() : room;
    for (size_t i = 0; i < len; ++i) out[kNotifyRunLogTextOffset + i] = uint8_t(r.text[i]);
    out[kNotifyRunLogTextOffset + len] = 0;
    return kNotifyRunLogTextOffset + len + 1;
}

bool DecodeNotifyRunLog(const uint8_t* in, size_t n, NOTIFY_RUNLOG* r) {
    if (in == nullptr || n < kNotifyRunLogTextOffset || n > kNotifyDatagramMax) return false;
    r->year = base::GetU16BE(in + 4);
    r->month = in[6];
    r->day = in[7];
    r->hour = in[8];
    r->minute = in[9];
    r->second = in[10];
    // The loop below appends, so text from an earlier use of *r must go first. A datagram of
    // exactly 12 bytes leaves it empty.
    r->text.clear();
    for (size_t i = kNotifyRunLogTextOffset; i < n && in[i] != 0; ++i) r->text += char(in[i]);
    return true;
}

void EncodeNotifyUser(const NOTIFY_USER& u, uint8_t out[kNotifyUserSize]) {
    base::PutU16BE(out, u.privilege);
    // Copied byte by byte, so the address keeps its order and is never swapped as a number.
    for (int i = 0; i < 4; ++i) out[2 + i] = u.address[i];
    base::PutU16BE(out + 6, u.user_type);
    base::PutU32BE(out + 8, u.login_time);
}

bool DecodeNotifyUser(const uint8_t* in, size_t n, NOTIFY_USER* u) {
    if (in == nullptr || n < kNotifyUserSize || n > kNotifyDatagramMax) return false;
    u->privilege = base::GetU16BE(in);
    for (int i = 0; i < 4; ++i) u->address[i] = in[2 + i];
    u->user_type = base::GetU16BE(in + 6);
    u->login_time = base::GetU32BE(in + 8);
    return true;
}

void EncodeNotifyDisk(const NOTIFY_DISK& d, uint8_t out[kNotifyDiskSize]) {
    base::PutU32BE(out, d.used_percent);
    base::PutU32BE(out + 4, d.capacity_mb);
}

bool DecodeNotifyDisk(const uint8_t* in, size_t n, NOTIFY_DISK* d) {
    if (in == nullptr || n != kNotifyDiskSize) return false;
    d->used_percent = base::GetU32BE(in);
    d->capacity_mb = base::GetU32BE(in + 4);
    return true;
}

}  // namespace proto
