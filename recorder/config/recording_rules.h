// The rules of the recording configuration dialog, apart from its controls:
// how a period's texts read, when a page may store a period, what the check
// before a page change or a write refuses (each refusal is the id of the
// message the operator sees), and how the motion area editor toggles cells.
#pragma once
#include <string>

#include "recorder/config/sysconfig.h"

namespace korvex {

// A period edit's time as "%02d:%02d" reads it: up to two digits of hours,
// a colon, up to two digits of minutes. Fields that do not read stay 0.
struct PeriodClock {
    int hour = 0;
    int minute = 0;
    int Minutes() const { return hour * 60 + minute; }
};
PeriodClock ReadPeriodClock(const std::string& text);
std::string PeriodClockText(int hour, int minute);  // "08:05"

// The pages that hold periods: the timer schedule orders its periods
// loosely (equal times pass the store), alarm inputs and motion strictly.
enum class PeriodPage { kTimer, kAlarm, kMotion };

// The page store's order check of a period whose switch is on: null when it
// may be stored, else the message id ("IDM_M109", "IDM_M113", "IDM_M117").
const char* StoreOrderRefusal(PeriodPage page, PeriodClock start, PeriodClock end);

// The check of a period whose switch is on before a page change, an apply to
// all or a write: null when it passes, else the message id ("IDM_M32" for a
// time that is no time of the day, "IDM_M131" for the order). *atEnd tells
// whether the end edit is the one at fault (else the start edit).
const char* PeriodCheckRefusal(PeriodPage page, const std::string& start, const std::string& end, bool* atEnd);

// Writes a period as the page store does: times as read, off flag 0 when
// its switch is on, else 1; the bytes the dialog does not edit stay.
void StorePeriod(RECPERIOD& period, PeriodClock start, PeriodClock end, bool on);

// A number edit of the alarm and motion pages: the trimmed decimal value, or
// def when the text is not a number.
int NumberOr(const std::string& text, int def);
// The least record time the alarm and motion pages store.
constexpr int kLeastRecordTime = 30;
bool RecordTimeAccepted(const std::string& text);
// The segment length edit: non-empty, digits only, 2 to 240.
bool SegmentAccepted(const std::string& text);

// The motion area editor's grid: cells of 20 pixels with one-pixel lines.
constexpr int kMaskCellPitch = 21;
constexpr int kMaskColumns = 16;
constexpr int kMaskRows = 12;
// The cell of a point of the grid's client area, clamped into the grid.
void MaskCellAt(int x, int y, int* column, int* row);
// Toggles every cell of the rectangle the two corners span, in any order.
void ToggleMaskRect(MOTIONMASK& mask, int column1, int row1, int column2, int row2);

}  // namespace korvex
