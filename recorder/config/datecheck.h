// Date and time checks for the values the operator types into the
// administration dialogs (clock, schedules, search ranges).
#pragma once
#include <cstdint>

namespace korvex {

// Years 2000..2100, months 1..12, days within the month; February has 29
// days in every year divisible by 4 (the recorder knows no century rule).
bool IsValidDvrDate(uint16_t year, uint8_t month, uint8_t day);
// Hours 0..24 and minutes 0..59; 24:00 is the end of a day, 24:01 is not.
bool IsValidDvrClock(uint8_t hour, uint8_t minute);

}  // namespace korvex
