// DVRTIME: the recorder's 8-byte date and time: 16-bit year, then month, day,
// hour, minute and second as bytes, then a reserved byte written as 0 and not
// read. Big-endian year on the wire; little-endian in the stream-file header.
#pragma once
#include <cstddef>
#include <cstdint>

namespace korvex {

constexpr size_t kDvrTimeSize = 8;

struct DVRTIME {
    uint16_t year = 0;
    uint8_t month = 0;   // 1..12
    uint8_t day = 0;     // 1..31
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

inline bool operator==(const DVRTIME& a, const DVRTIME& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}
inline bool operator!=(const DVRTIME& a, const DVRTIME& b) { return !(a == b); }

void EncodeDvrTimeBE(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
void DecodeDvrTimeBE(const uint8_t in[kDvrTimeSize], DVRTIME* t);
void EncodeDvrTimeLE(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
void DecodeDvrTimeLE(const uint8_t in[kDvrTimeSize], DVRTIME* t);

}  // namespace korvex
