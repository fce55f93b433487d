// Cell, pane and panel values of Dorrak that need no window: sizes, times,
// value texts, sorting, the device list's entries, the sliders' numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "usbreader/core/records.h"

namespace dorrak {

// " %d.%03d G": whole gigabytes and thousandths, from megabytes =
// ((sectors / 1024) x sector size) / 1024, truncating; in 64 bits, so large
// disks do not wrap.
std::string SizeText(uint32_t sectors, uint32_t sector_size);

// " %d-%02d-%02d %02d:%02d:%02d" without the leading blank.
std::string DateTimeText(const DateTime& t);
// The panel's form, "%02d-%02d-%02d %02d:%02d:%02d".
std::string PanelDateTimeText(const DateTime& t);

// The text id of a value in its table, or null when it lies outside; the
// caller then shows the number.
const char* TypeTextId(uint32_t type);
const char* QualityTextId(uint32_t quality);
const char* AudioTextId(uint32_t audio);

// Seconds from start to end as recorder times (negative when the end comes
// first).
int64_t DurationSeconds(const DateTime& start, const DateTime& end);

// The device list's entry: a registry value's data in a 260-byte buffer may
// lack its zero; the text ends in the buffer. True when it starts with "USB"
// in any case.
std::string DiskEntryText(const char* data, size_t buffer_size);
bool IsUsbDiskEntry(const std::string& text);

// Sorting the file list: columns 0 and 1 compare as decimal integers, the
// others byte by byte. Negative, 0 or positive as a < b.
int CompareCells(int column, const std::string& a, const std::string& b);

// The status bar's pane widths over `total` pixels, from what each pane's
// text needs (0 for an empty pane): an even share for every pane whose text
// fits in it; a pane whose text needs more keeps its need and the others
// share what is left evenly, the last taking the odd pixels. When the texts
// need more than there is, each pane keeps its need.
std::vector<int> PaneWidths(const std::vector<int>& needs, int total);

// Speed slider position to the factor shown, "%.1f ".
std::string SpeedFactorText(int position);
// The volume sent for a slider value: value - 3000, or -10000 at 0.
int VolumeToSend(int value);
// The volume slider's value for a press at x in a client rectangle
// [left, right) with the given maximum.
int VolumeSliderValue(int x, int left, int right, int maximum);

}  // namespace dorrak
