// The recording configuration's rules: period texts, the store's and the
// check's refusals with their message ids, the segment length, and the
// motion area editor's cells.
#include <gtest/gtest.h>

#include <string>

#include "recorder/config/recording_rules.h"

using namespace korvex;

namespace {

TEST(RecordingRules, PeriodTextsRead) {
    struct Case {
        const char* text;
        int hour, minute;
    };
    const Case cases[] = {
        {"08:05", 8, 5}, {"8:05", 8, 5},  {"24:00", 24, 0}, {"24:01", 24, 1}, {"", 0, 0},
        {"7", 7, 0},     {"ab:cd", 0, 0}, {"12:3", 12, 3},  {"123:45", 12, 0},  // a third digit is no colon
    };
    for (const Case& c : cases) {
        const PeriodClock p = ReadPeriodClock(c.text);
        EXPECT_EQ(p.hour, c.hour) << c.text;
        EXPECT_EQ(p.minute, c.minute) << c.text;
    }
    EXPECT_EQ(PeriodClockText(8, 0), "08:00");
    EXPECT_EQ(PeriodClockText(24, 0), "24:00");
}

TEST(RecordingRules, StoreAndCheckRefusals) {
    struct Case {
        PeriodPage page;
        const char *start, *end;
        const char* store;  // the page store's refusal
        const char* check;  // the check's refusal
        bool atEnd;
    };
    const Case cases[] = {
        // equal times: the timer page stores them, its check refuses them
        {PeriodPage::kTimer, "08:00", "08:00", nullptr, "IDM_M131", false},
        {PeriodPage::kAlarm, "08:00", "08:00", "IDM_M113", nullptr, false},
        {PeriodPage::kMotion, "08:00", "08:00", "IDM_M117", nullptr, false},
        {PeriodPage::kTimer, "09:00", "08:59", "IDM_M109", "IDM_M131", false},
        {PeriodPage::kAlarm, "09:00", "08:59", "IDM_M113", "IDM_M131", false},
        {PeriodPage::kTimer, "00:00", "24:00", nullptr, nullptr, false},
        {PeriodPage::kTimer, "00:00", "24:01", nullptr, "IDM_M32", true},
        {PeriodPage::kMotion, "10:60", "11:30", nullptr, "IDM_M32", false},
        {PeriodPage::kAlarm, "25:00", "26:00", nullptr, "IDM_M32", true},  // the end is looked at first
        {PeriodPage::kMotion, "07:30", "07:31", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " page " + std::to_string(int(c.page)));
        const char* store = StoreOrderRefusal(c.page, ReadPeriodClock(c.start), ReadPeriodClock(c.end));
        EXPECT_STREQ(store, c.store);
        bool atEnd = !c.atEnd;
        EXPECT_STREQ(PeriodCheckRefusal(c.page, c.start, c.end, &atEnd), c.check);
        if (c.check) {
            EXPECT_EQ(atEnd, c.atEnd);
        }
    }
}

TEST(RecordingRules, StoredPeriodKeepsTheBytesNotEdited) {
    RECPERIOD p;
    p.reserved1[0] = 0xA1;
    p.reserved1[1] = 0xA2;
    p.reserved2[0] = 0xB1;
    p.reserved2[1] = 0xB2;
    StorePeriod(p, ReadPeriodClock("07:15"), ReadPeriodClock("19:45"), true);
    EXPECT_EQ(p.start_hour, 7);
    EXPECT_EQ(p.start_minute, 15);
    EXPECT_EQ(p.end_hour, 19);
    EXPECT_EQ(p.end_minute, 45);
    EXPECT_EQ(p.off, 0);
    EXPECT_EQ(p.reserved1[0], 0xA1);
    EXPECT_EQ(p.reserved1[1], 0xA2);
    EXPECT_EQ(p.reserved2[0], 0xB1);
    EXPECT_EQ(p.reserved2[1], 0xB2);
    StorePeriod(p, ReadPeriodClock("20:00"), ReadPeriodClock("10:00"), false);
    EXPECT_EQ(p.off, 1);
    EXPECT_EQ(p.start_hour, 20);
}

TEST(RecordingRules, NumbersRecordTimeAndSegment) {
    EXPECT_EQ(NumberOr(" 45 ", 30), 45);
    EXPECT_EQ(NumberOr("", 30), 30);
    EXPECT_EQ(NumberOr("4x", 0), 0);
    struct Case {
        const char* text;
        bool recordTime, segment;
    };
    const Case cases[] = {
        {"", false, false},   {"1", false, false},  {"2", false, true},     {"29", false, true},
        {"30", true, true},   {"240", true, true},  {"241", true, false},   {"2a", false, false},
        {" 30", true, false},  // the record time is trimmed, the segment is not
        {"999", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordTimeAccepted(c.text), c.recordTime) << "[" << c.text << "]";
        EXPECT_EQ(SegmentAccepted(c.text), c.segment) << "[" << c.text << "]";
    }
}

TEST(RecordingRules, MaskCellsAndToggledRectangles) {
    struct Point {
        int x, y, column, row;
    };
    const Point points[] = {
        {0, 0, 0, 0}, {20, 20, 0, 0}, {21, 21, 1, 1}, {335, 251, 15, 11}, {400, 300, 15, 11}, {-5, 5, 0, 0},
    };
    for (const Point& p : points) {
        int column = -1, row = -1;
        MaskCellAt(p.x, p.y, &column, &row);
        EXPECT_EQ(column, p.column) << p.x;
        EXPECT_EQ(row, p.row) << p.y;
    }

    MOTIONMASK m;
    m.rows[2] = 0x8000 >> 1;  // column 1 of row 2 already set
    // A drag from (2,3) to (0,1) toggles the 3 x 3 block of columns 0..2 and rows 1..3.
    ToggleMaskRect(m, 2, 3, 0, 1);
    EXPECT_EQ(m.rows[0], 0);
    EXPECT_EQ(m.rows[1], 0xE000);
    EXPECT_EQ(m.rows[2], 0xA000);
    EXPECT_EQ(m.rows[3], 0xE000);
    EXPECT_EQ(m.rows[4], 0);
    // One cell, twice: as before.
    ToggleMaskRect(m, 15, 11, 15, 11);
    EXPECT_EQ(m.rows[11], 0x0001);
    ToggleMaskRect(m, 15, 11, 15, 11);
    EXPECT_EQ(m.rows[11], 0);
    // Corners beyond the grid stop at its edge.
    MOTIONMASK all;
    ToggleMaskRect(all, -3, -3, 40, 40);
    for (int r = 0; r < kMaskRows; ++r) EXPECT_EQ(all.rows[r], 0xFFFF) << r;
}

}  // namespace
