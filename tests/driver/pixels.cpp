// What a program's windows show, read from the screen.
#include "tests/driver/guidriver.h"

namespace guidriver {

bool SaveScreenshot(const std::string& path) { return CaptureScreen().SaveBmp(path); }

bool WaitForClientPixel(HWND w, int x, int y, uint32_t rgb, int timeoutMs) {
  return WaitUntil(
      [&] {
        Image img = CaptureClient(w);
        return x >= 0 && y >= 0 && x < img.width && y < img.height && img.At(x, y) == rgb;
      },
      timeoutMs);
}

}  // namespace guidriver
