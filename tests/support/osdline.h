// The player engine's first line of on-screen text (the frame time, then the
// bit rate) as it shows over the stream generator's test picture, read from
// a picture shown at its own size (one screen pixel per picture pixel).
#pragma once
#include <string>

#include "tests/support/capture.h"

namespace testsupport {

struct OsdTimeAndRate {
  bool found = false;   // the time's text shows where the time is drawn
  int timeEnd = -1;     // last column of the time's text
  int rateStart = -1;   // first text column after it (-1: none)
  std::string Text() const;
};

// The engine draws its texts in the platform's system font (a memory device
// context's own), the time from column 2 and its white copy one column
// right. timeText is a time as the engine writes it for the file played
// ("2026-01-01 13:00:00"): its width in that font, measured here, tells
// where the time's text ends. A column holds text where a pixel of the
// line's rows differs from the bar under it, read lower in the bars.
OsdTimeAndRate ReadOsdTimeAndRate(const Image& picture, const std::string& timeText);

// Width in pixels of a text in the system font.
int SystemFontWidth(const std::string& text);

}  // namespace testsupport
