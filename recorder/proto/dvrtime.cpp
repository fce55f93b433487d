/*
 * Packs and unpacks the 8-byte DVRTIME. Two helpers handle the bytes after the year, so the
 * variants differ only in the year's byte order and in the reserved byte. No field is
 * range-checked in either direction.
 */
#include "recorder/proto/dvrtime.h"

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"

namespace proto {
namespace {

void PutTimeBytes(const DVRTIME& t, uint8_t reserved, uint8_t* out) {
    out[2] = t.month;
    out[3] = t.day;
    out[4] = t.hour;
    out[5] = t.minute;
    out[6] = t.second;
    out[7] = reserved;
}

// Leaves t->reserved as it was, so after the BE and LE decoders it still holds the caller's
// earlier value.
void GetTimeBytes(const uint8_t* in, DVRTIME* t) {
    t->month = in[2];
    t->day = in[3];
    t->hour = in[4];
    t->minute = in[5];
    t->second = in[6];
}

}  // namespace

void EncodeDvrTime(const DVRTIME& t, uint8_t out[kDvrTimeSize]) {
    base::PutU16BE(out, t.year);
    PutTimeBytes(t, t.reserved, out);
}

bool DecodeDvrTime(const uint8_t* in, size_t n, DVRTIME* t) {
    if (in == nullptr || n < kDvrTimeSize) return false;
    DecodeDvrTimeBE(in, t);
    // The shared decoder skips this byte, but the clock commands must carry it through unchanged.
    t->reserved = in[7];
    return true;
}

uint32_t DvrTimeDateHalf(const uint8_t in[kDvrTimeSize]) { return base::GetU32BE(in); }
uint32_t DvrTimeTimeHalf(const uint8_t in[kDvrTimeSize]) { return base::GetU32BE(in + 4); }

void EncodeSetTimeRequest(const DVRTIME& t, uint8_t out[kSetTimeRequestSize]) {
    EncodeBareCommand(kCmdSetTime, out);
    EncodeDvrTime(t, out + kCmdHeaderSize);
}

void EncodeDvrTimeBE(const DVRTIME& t, uint8_t out[kDvrTimeSize]) {
    base::PutU16BE(out, t.year);
    PutTimeBytes(t, 0, out);
}

void DecodeDvrTimeBE(const uint8_t in[kDvrTimeSize], DVRTIME* t) {
    t->year = base::GetU16BE(in);
    GetTimeBytes(in, t);
}

void EncodeDvrTimeLE(const DVRTIME& t, uint8_t out[kDvrTimeSize]) {
    // The year 2024 is 0x07E8: E8 07 here, 07 E8 in the big-endian form.
    base::PutU16LE(out, t.year);
    PutTimeBytes(t, 0, out);
}

void DecodeDvrTimeLE(const uint8_t in[kDvrTimeSize], DVRTIME* t) {
    t->year = base::GetU16LE(in);
    GetTimeBytes(in, t);
}

}  // namespace proto
