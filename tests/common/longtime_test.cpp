#include <gtest/gtest.h>

#include "media/common/longtime.h"

namespace {

struct Case {
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    uint32_t value;
};

const Case kCases[] = {
    {2000, 1, 1, 0, 0, 0, 0u},
    {2000, 12, 31, 23, 59, 59, 31622399u},
    {2001, 1, 1, 0, 0, 0, 31622400u},
    {2004, 2, 29, 12, 0, 0, 131371200u},
    {2004, 3, 1, 0, 0, 0, 131414400u},
    {2099, 12, 31, 23, 59, 59, 3155759999u},
};

TEST(LongTime, TableBothWays) {
    for (const Case& c : kCases) {
        media::LOCAL_DATE d{c.year, c.month, c.day};
        media::LOCAL_TIME t{c.hour, c.minute, c.second};
        EXPECT_EQ(media::TimeToLong(d, t), c.value) << c.year << "-" << int(c.month) << "-" << int(c.day);
        media::LOCAL_DATE d2{};
        media::LOCAL_TIME t2{};
        media::LongToTime(c.value, &d2, &t2);
        EXPECT_EQ(d2.year, c.year);
        EXPECT_EQ(d2.month, c.month);
        EXPECT_EQ(d2.day, c.day);
        EXPECT_EQ(t2.hour, c.hour);
        EXPECT_EQ(t2.minute, c.minute);
        EXPECT_EQ(t2.second, c.second);
    }
}

TEST(LongTime, EveryNewYearIsJanuaryFirst) {
    for (uint16_t y = 2001; y <= 2099; ++y) {
        media::LOCAL_DATE d{y, 1, 1};
        media::LOCAL_TIME t{0, 0, 0};
        media::LOCAL_DATE back{};
        media::LOCAL_TIME tb{};
        media::LongToTime(media::TimeToLong(d, t), &back, &tb);
        EXPECT_EQ(back.year, y);
        EXPECT_EQ(back.month, 1);
        EXPECT_EQ(back.day, 1);
    }
}

// Any 16-bit year a damaged record may carry: each New Year lies a year of
// 365 days (366 after a leap year, every fourth from 2000) after the one
// before, in the same 32-bit arithmetic the values wrap in.
TEST(LongTime, EveryYearFollowsTheOneBefore) {
    const media::LOCAL_TIME midnight{0, 0, 0};
    uint32_t expected = 0;
    for (uint32_t y = 2000; y <= 65535; ++y) {
        const media::LOCAL_DATE d{uint16_t(y), 1, 1};
        ASSERT_EQ(media::TimeToLong(d, midnight), expected) << y;
        expected += ((y - 2000) % 4 == 0 ? 366u : 365u) * 86400u;
    }
}

}  // namespace
