#include "tests/support/osdline.h"

#include <algorithm>

namespace testsupport {

namespace {

struct SystemFontMetrics {
  int width = 0, height = 0;
};

SystemFontMetrics Measure(const std::string& text) {
  SystemFontMetrics m;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return m;
  SIZE size{0, 0};
  if (GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size)) m.width = size.cx;
  TEXTMETRICA tm{};
  if (GetTextMetricsA(dc, &tm)) m.height = tm.tmHeight;
  DeleteDC(dc);
  return m;
}

}  // namespace

int SystemFontWidth(const std::string& text) { return Measure(text).width; }

std::string OsdTimeAndRate::Text() const {
  return "time ends at column " + std::to_string(timeEnd) + ", the next text starts at column " +
         std::to_string(rateStart);
}

OsdTimeAndRate ReadOsdTimeAndRate(const Image& picture, const std::string& timeText) {
  OsdTimeAndRate r;
  const SystemFontMetrics m = Measure(timeText);
  // The first line's rows, above the second line (from row 22).
  const int top = 2, bottom = std::min(2 + m.height, 22);
  // Well under any second line, still in the bars (the upper two thirds).
  const int ground = 50;
  if (m.width <= 0 || picture.height <= ground || picture.width < 8) return r;
  auto textColumn = [&](int x) {
    const uint32_t bar = picture.At(x, ground);
    for (int y = top; y < bottom; ++y)
      if (!Near(picture.At(x, y), bar, 48)) return true;
    return false;
  };
  // The white copy spans columns 3 .. 2 + width, the black pixel after its
  // last one a column further.
  const int edge = std::min(3 + m.width, picture.width - 1);
  for (int x = 3; x <= edge; ++x)
    if (textColumn(x)) r.timeEnd = x;
  r.found = r.timeEnd >= 3 + m.width / 2;
  for (int x = edge + 1; x < picture.width && r.rateStart < 0; ++x)
    if (textColumn(x)) r.rateStart = x;
  return r;
}

}  // namespace testsupport
