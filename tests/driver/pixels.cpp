// What a program's windows show, read from the screen.
#include "tests/driver/guidriver.h"

#include <algorithm>

namespace guidriver {

bool SaveScreenshot(const std::string& path) { return CaptureScreen().SaveBmp(path); }

// Polls with a fresh capture each time until the client pixel equals rgb. The range test comes
// before At because a capture can be empty or smaller than the point asked for; such a try counts
// as no match and is repeated until the timeout.
bool WaitForClientPixel(HWND w, int x, int y, uint32_t rgb, int timeoutMs) {
  return WaitUntil(
      [&] {
        Image img = CaptureClient(w);
        return x >= 0 && y >= 0 && x < img.width && y < img.height && img.At(x, y) == rgb;
      },
      timeoutMs);
}

// Names the icon by likeness: each stock icon is drawn on the box's own background colour, and the
// one sharing the most pixels with the capture wins.
std::string BoxIcon(HWND box) {
  HWND icon = nullptr;
  for (HWND c = GetWindow(box, GW_CHILD); c && !icon; c = GetWindow(c, GW_HWNDNEXT)) {
    if (lstrcmpiA(ClassOf(c).c_str(), "Static") == 0 && IsWindowVisible(c) &&
        (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      icon = c;
  }
  if (!icon) return "none";
  // Wait until the box has painted its icon over the background.
  Image shown;
  WaitUntil([&] {
    shown = CaptureClient(icon);
    if (shown.Empty()) return false;
    for (uint32_t p : shown.pixels)
      if (p != shown.At(0, 0)) return true;
    return false;
  }, 5000);
  if (shown.Empty()) return "none";
  const struct {
    LPCSTR id;
    const char* name;
  } kinds[] = {{IDI_HAND, "error"}, {IDI_EXCLAMATION, "warning"}, {IDI_ASTERISK, "information"},
               {IDI_QUESTION, "question"}};
  const int w = std::min(shown.width, GetSystemMetrics(SM_CXICON));
  const int h = std::min(shown.height, GetSystemMetrics(SM_CYICON));
  std::string best = "none";
  long bestSame = -1;
  uint32_t pixelsDrawn = 0;
  for (uint32_t p : shown.pixels) pixelsDrawn += p != shown.At(0, 0);
  if (pixelsDrawn == 0) return "none";
  for (const auto& k : kinds) {
    testsupport::Dib drawn(w, h);
    if (!drawn.Ok()) continue;
    // The corner pixel is taken as the background. Pixels are 0x00RRGGBB, so 0x00F0E0D0 is split
    // into red F0, green E0 and blue D0 for the brush.
    const uint32_t back = shown.At(0, 0);
    HBRUSH brush = CreateSolidBrush(RGB((back >> 16) & 0xFF, (back >> 8) & 0xFF, back & 0xFF));
    RECT all{0, 0, w, h};
    FillRect(drawn.dc(), &all, brush);
    DeleteObject(brush);
    DrawIconEx(drawn.dc(), 0, 0, LoadIconA(nullptr, k.id), w, h, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing, so it is flushed before the bits are read directly.
    GdiFlush();
    long same = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) same += drawn.At(x, y) == shown.At(x, y);
    // On a tie the earlier kind in the table stays.
    if (same > bestSame) {
      bestSame = same;
      best = k.name;
    }
  }
  return best;
}

}  // namespace guidriver
