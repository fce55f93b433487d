/*
 * Converts a date and time to and from its 8 bytes; the BE and LE pairs differ only in the order
 * of the year bytes, 2024 being 07 E8 or E8 07, and share PutRest and GetRest for the others.
 */
#include "recorder/records/dvrtime.h"

#include "media/common/bytes.h"

namespace korvex {
namespace {

void PutRest(const DVRTIME& t, uint8_t* out) {
    out[2] = t.month;
    out[3] = t.day;
    out[4] = t.hour;
    out[5] = t.minute;
    out[6] = t.second;
    out[7] = 0;
}
// No range check is made: a month byte of 13 reaches the caller as 13.
void GetRest(const uint8_t* in, DVRTIME* t) {
    t->month = in[2];
    t->day = in[3];
    t->hour = in[4];
    t->minute = in[5];
    t->second = in[6];
}

}  // namespace

void EncodeDvrTimeBE(const DVRTIME& t, uint8_t out[kDvrTimeSize]) {
    media::PutU16BE(out, t.year);
    PutRest(t, out);
}
void DecodeDvrTimeBE(const uint8_t in[kDvrTimeSize], DVRTIME* t) {
    t->year = media::GetU16BE(in);
    GetRest(in, t);
}
void EncodeDvrTimeLE(const DVRTIME& t, uint8_t out[kDvrTimeSize]) {
    media::PutU16LE(out, t.year);
    PutRest(t, out);
}
void DecodeDvrTimeLE(const uint8_t in[kDvrTimeSize], DVRTIME* t) {
    t->year = media::GetU16LE(in);
    GetRest(in, t);
}

}  // namespace korvex
