// The date and time check the administration dialogs use before they send a
// date or time to the recorder.
#include <gtest/gtest.h>

#include "recorder/config/datecheck.h"

namespace {

// The fields are int so that a failing case prints as numbers; uint8_t would stream as characters.
struct DateCase {
    int year, month, day;
    bool valid;
};

// Years run from 2000 to 2100, and 2100 counts as a leap year like 2000 and 2004. It therefore has
// a 29 February here, though the Gregorian calendar gives it none.
TEST(DateCheck, DatesOfTheRecorderCalendar) {
    const DateCase cases[] = {
        {2000, 2, 29, true},  {2100, 2, 29, true},  {2004, 2, 29, true},  {2001, 2, 29, false},
        {2001, 2, 28, true},  {1999, 12, 31, false}, {2101, 1, 1, false},  {2100, 12, 31, true},
        {2000, 1, 1, true},   {2024, 0, 1, false},   {2024, 13, 1, false}, {2024, 1, 0, false},
        {2024, 1, 32, false}, {2024, 4, 31, false},  {2024, 4, 30, true},  {2024, 6, 31, false},
        {2024, 9, 31, false}, {2024, 11, 31, false}, {2024, 12, 31, true}, {2024, 7, 31, true},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(korvex::IsValidDvrDate(uint16_t(c.year), uint8_t(c.month), uint8_t(c.day)), c.valid)
            << c.year << "-" << c.month << "-" << c.day;
}

// 24:00 is accepted as the end of the day, but 24:01 is not: hour 24 goes with minute 0 alone.
TEST(DateCheck, TimesUpToTheEndOfTheDay) {
    EXPECT_TRUE(korvex::IsValidDvrClock(0, 0));
    EXPECT_TRUE(korvex::IsValidDvrClock(23, 59));
    EXPECT_TRUE(korvex::IsValidDvrClock(24, 0));
    EXPECT_FALSE(korvex::IsValidDvrClock(24, 1));
    EXPECT_FALSE(korvex::IsValidDvrClock(25, 0));
    EXPECT_FALSE(korvex::IsValidDvrClock(12, 60));
    EXPECT_FALSE(korvex::IsValidDvrClock(255, 255));
}

}  // namespace
