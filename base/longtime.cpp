/*
 * Converts between calendar fields and a count of seconds since the start of 2000. Both directions
 * share the leap-year and month-length helpers, so they must change together.
 */
#include "base/longtime.h"

namespace base {
namespace {

constexpr uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(unsigned year) { return (year - 2000) % 4 == 0; }
uint32_t YearDays(unsigned year) { return IsLeap(year) ? 366 : 365; }
uint32_t MonthDays(unsigned year, unsigned month) {
    // The month must be 1..12, as it indexes the table.
    return (month == 2 && IsLeap(year)) ? 29 : kMonthDays[month - 1];
}

}  // namespace

uint32_t TimeToLong(const LOCAL_DATE& date, const LOCAL_TIME& time) {
    if (date.year < 2000 || date.month < 1 || date.month > 12) return 0;
    // Whole years since 2000, one leap day in every fourth from 2000 on:
    // counted, not walked, as a year from a damaged record may be 65535.
    const uint32_t years = date.year - 2000u;
    // The leap days of earlier years only: 2000 adds 0, 2001 adds 4 / 4 = 1, 2004 still 7 / 4 = 1.
    uint32_t days = 365u * years + (years + 3u) / 4u;
    for (unsigned m = 1; m < date.month; ++m) days += MonthDays(date.year, m);
    // Day 0 counts as day 1.
    days += date.day > 0 ? date.day - 1u : 0u;
    return days * 86400u + time.hour * 3600u + time.minute * 60u + time.second;
}

void LongToTime(uint32_t value, LOCAL_DATE* date, LOCAL_TIME* time) {
    time->second = uint8_t(value % 60);
    time->minute = uint8_t(value / 60 % 60);
    time->hour = uint8_t(value / 3600 % 24);
    uint32_t days = value / 86400;
    unsigned year = 2000;
    while (days >= YearDays(year)) {
        days -= YearDays(year);
        ++year;
    }
    unsigned month = 1;
    // 60 days into 2000 less 31 and 29 leaves 0: March 1.
    while (month < 12 && days >= MonthDays(year, month)) {
        days -= MonthDays(year, month);
        ++month;
    }
    date->year = uint16_t(year);
    date->month = uint8_t(month);
    date->day = uint8_t(days + 1);
}

}  // namespace base
