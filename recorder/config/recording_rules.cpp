/*
 * Holds the decisions behind editing recording periods, number boxes and the motion mask, free of
 * any dialog code. Period texts become hour and minute pairs, which are compared as minutes since
 * midnight and finally stored as bytes. There are two separate period checks: one judges only the
 * order of times already read, the other starts from the texts and also demands valid clock times.
 * Number edits go through the shared text parsers.
 */
#include "recorder/config/recording_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "recorder/config/config_text.h"
#include "recorder/config/datecheck.h"

namespace korvex {

namespace {

// Up to two digits at text[*i]; false when there is none.
bool ReadTwoDigits(const std::string& text, size_t* i, int* value) {
    // Works on a copy of the position, so *i and *value change only when at least one digit was
    // read.
    size_t j = *i;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    int v = 0, digits = 0;
    bool negative = false;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
        negative = text[j] == '-';
        ++j;
    }
    while (j < text.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(text[j]))) {
        v = v * 10 + (text[j] - '0');
        ++j;
        ++digits;
    }
    if (digits == 0) return false;
    *value = negative ? -v : v;
    *i = j;
    return true;
}

// The range tests come before the casts, because 256 cast to a byte would become 0 and look valid;
// a negative hour such as the one in "-1:00" is refused here.
bool ValidClock(PeriodClock c) {
    return c.hour >= 0 && c.hour <= 255 && c.minute >= 0 && c.minute <= 255 &&
           IsValidDvrClock(static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute));
}

}  // namespace

PeriodClock ReadPeriodClock(const std::string& text) {
    PeriodClock c;
    size_t i = 0;
    if (!ReadTwoDigits(text, &i, &c.hour)) return c;
    // "123:00" takes 12 as the hour, meets 3 where the colon belongs and returns 12:00.
    if (i >= text.size() || text[i] != ':') return c;
    ++i;
    ReadTwoDigits(text, &i, &c.minute);
    return c;
}

std::string PeriodClockText(int hour, int minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

// Compares order only and does not test whether the times exist. With 08:00 to 08:00 the timer
// page gets null, the other two their message.
const char* StoreOrderRefusal(PeriodPage page, PeriodClock start, PeriodClock end) {
    switch (page) {
    case PeriodPage::kTimer:
        return start.Minutes() > end.Minutes() ? "IDM_M109" : nullptr;
    case PeriodPage::kAlarm:
        return start.Minutes() < end.Minutes() ? nullptr : "IDM_M113";
    case PeriodPage::kMotion:
        return start.Minutes() < end.Minutes() ? nullptr : "IDM_M117";
    }
    return nullptr;
}

const char* PeriodCheckRefusal(PeriodPage page, const std::string& start, const std::string& end, bool* atEnd) {
    const PeriodClock s = ReadPeriodClock(start), e = ReadPeriodClock(end);
    *atEnd = true;
    // The end is tested first, so when both times are invalid the end edit is reported.
    if (!ValidClock(e)) return "IDM_M32";
    *atEnd = false;
    if (!ValidClock(s)) return "IDM_M32";
    // Equal times are treated the other way round from StoreOrderRefusal: 08:00 to 08:00 is
    // refused on the timer page and passes on the others. An order refusal leaves *atEnd false,
    // pointing to the start edit.
    const bool refused = page == PeriodPage::kTimer ? s.Minutes() >= e.Minutes() : s.Minutes() > e.Minutes();
    return refused ? "IDM_M131" : nullptr;
}

// The casts keep only the low byte, so the times should have passed a range check beforehand.
void StorePeriod(RECPERIOD& period, PeriodClock start, PeriodClock end, bool on) {
    period.start_hour = static_cast<uint8_t>(start.hour);
    period.start_minute = static_cast<uint8_t>(start.minute);
    period.end_hour = static_cast<uint8_t>(end.hour);
    period.end_minute = static_cast<uint8_t>(end.minute);
    period.off = on ? 0 : 1;
}

int NumberOr(const std::string& text, int def) { return TextToIntDef(TrimText(text), def); }

// The default 0 lies below the least time, so a text that is no number is refused as well.
bool RecordTimeAccepted(const std::string& text) { return NumberOr(text, 0) >= kLeastRecordTime; }

bool SegmentAccepted(const std::string& text) {
    // TextToIntDef alone would accept "+5" or " 5"; this test refuses them. A number too large for
    // an int becomes 0 and fails the range below.
    if (!AllDigits(text)) return false;
    const int v = TextToIntDef(text, 0);
    return v >= 2 && v <= 240;
}

// Integer division maps pixels 0 to 20 to cell 0 and 21 to cell 1; x = 400 gives 19, which is
// clamped to column 15.
void MaskCellAt(int x, int y, int* column, int* row) {
    *column = std::clamp(x / kMaskCellPitch, 0, kMaskColumns - 1);
    *row = std::clamp(y / kMaskCellPitch, 0, kMaskRows - 1);
}

void ToggleMaskRect(MOTIONMASK& mask, int column1, int row1, int column2, int row2) {
    // Sorting the corners allows a drag in any direction. Both ends are inclusive, so equal
    // corners toggle one cell, and a rectangle wholly outside the grid leaves an empty range:
    // columns 20 to 22 give c0 = 20 and c1 = 15.
    const int c0 = std::max(0, std::min(column1, column2)), c1 = std::min(kMaskColumns - 1, std::max(column1, column2));
    const int r0 = std::max(0, std::min(row1, row2)), r1 = std::min(kMaskRows - 1, std::max(row1, row2));
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) SetMaskCell(mask, c, r, !MaskCell(mask, c, r));
}

}  // namespace korvex
