// DVRTIME: the recorder's 8-byte date and time: 16-bit year, then month, day,
// hour, minute and second as bytes, then a reserved byte. Big-endian year on
// the wire; little-endian in the stream-file header. Also the 12-byte
// set-time request that carries one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace proto {

constexpr size_t kDvrTimeSize = 8;
constexpr size_t kSetTimeRequestSize = 12;

struct DVRTIME {
    uint16_t year = 0;
    uint8_t month = 0;   // 1..12
    uint8_t day = 0;     // 1..31
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t reserved = 0;
};

// The reserved byte is no part of the time.
inline bool operator==(const DVRTIME& a, const DVRTIME& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}
inline bool operator!=(const DVRTIME& a, const DVRTIME& b) { return !(a == b); }

// The clock commands: every byte as it stands, the reserved one included.
void EncodeDvrTime(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
bool DecodeDvrTime(const uint8_t* in, size_t n, DVRTIME* t);
// The clock commands carry the record as two opaque halves, bytes as they stand.
uint32_t DvrTimeDateHalf(const uint8_t in[kDvrTimeSize]);
uint32_t DvrTimeTimeHalf(const uint8_t in[kDvrTimeSize]);
void EncodeSetTimeRequest(const DVRTIME& t, uint8_t out[kSetTimeRequestSize]);

// Search records and file requests (big-endian year) and the stream-file
// header (little-endian year): the reserved byte is written as 0 and not read.
void EncodeDvrTimeBE(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
void DecodeDvrTimeBE(const uint8_t in[kDvrTimeSize], DVRTIME* t);
void EncodeDvrTimeLE(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
void DecodeDvrTimeLE(const uint8_t in[kDvrTimeSize], DVRTIME* t);

}  // namespace proto
