// LONG_TIME: seconds since 2000-01-01 00:00:00 recorder local time, with every
// fourth year from 2000 a leap year (exact for 2000..2099).
#pragma once
#include <cstdint>

namespace base {

#pragma pack(push, 1)
struct LOCAL_DATE {
    uint16_t year;   // 2000 and later
    uint8_t month;   // 1..12
    uint8_t day;     // 1..31
};
struct LOCAL_TIME {
    uint8_t hour;    // 0..23
    uint8_t minute;  // 0..59
    uint8_t second;  // 0..59
};
#pragma pack(pop)
static_assert(sizeof(LOCAL_DATE) == 4, "LOCAL_DATE is 4 bytes");
static_assert(sizeof(LOCAL_TIME) == 3, "LOCAL_TIME is 3 bytes");

// Date and time to LONG_TIME. Dates before 2000 or with a month outside
// 1..12 give 0; a day past the month's end simply counts on.
uint32_t TimeToLong(const LOCAL_DATE& date, const LOCAL_TIME& time);
// The exact inverse of TimeToLong.
void LongToTime(uint32_t value, LOCAL_DATE* date, LOCAL_TIME* time);

}  // namespace base
