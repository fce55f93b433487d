/*
 * Checks calendar dates and clock times by plain range tests, without normalising them.
 */
#include "recorder/config/datecheck.h"

namespace korvex {

bool IsValidDvrDate(uint16_t year, uint8_t month, uint8_t day) {
    static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be tested before it indexes kDays.
    if (year < 2000 || year > 2100 || month < 1 || month > 12 || day == 0 || day > 31) return false;
    // The year limits make 2100 the one year where this differs from the Gregorian calendar: 29
    // February 2100 passes.
    const int length = (month == 2 && year % 4 == 0) ? 29 : kDays[month - 1];
    return day <= length;
}

bool IsValidDvrClock(uint8_t hour, uint8_t minute) {
    if (hour > 24 || minute > 59) return false;
    return !(hour == 24 && minute != 0);
}

}  // namespace korvex
