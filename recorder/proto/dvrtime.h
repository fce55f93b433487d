// DVRTIME: the recorder's 8-byte date and time (big-endian year, then month,
// day, hour, minute, second and a reserved zero byte), and the 12-byte
// set-time request that carries one.
#pragma once
#include <cstddef>
#include <cstdint>

namespace proto {

constexpr size_t kDvrTimeSize = 8;
constexpr size_t kSetTimeRequestSize = 12;

struct DVRTIME {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t reserved = 0;
};

void EncodeDvrTime(const DVRTIME& t, uint8_t out[kDvrTimeSize]);
bool DecodeDvrTime(const uint8_t* in, size_t n, DVRTIME* t);
// The clock commands carry the record as two opaque halves, bytes as they stand.
uint32_t DvrTimeDateHalf(const uint8_t in[kDvrTimeSize]);
uint32_t DvrTimeTimeHalf(const uint8_t in[kDvrTimeSize]);
void EncodeSetTimeRequest(const DVRTIME& t, uint8_t out[kSetTimeRequestSize]);

}  // namespace proto
