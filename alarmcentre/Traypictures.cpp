/*
 * Paints one square per colour into a single 32-bit strip and adds the strip to an image list.
 */
#include "alarmcentre/Traypictures.h"

#include <memory>
#include <type_traits>

namespace sentova {

namespace {
struct BitmapDeleter {
  void operator()(HBITMAP b) const {
    if (b) DeleteObject(b);
  }
};
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};
}  // namespace

void AddSquares(TImageList* list, const COLORREF* colours, int count) {
  const int w = list->Width(), h = list->Height();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w * count;
  // A negative height puts the top row first in memory.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  ScreenDc screen;
  std::unique_ptr<std::remove_pointer<HBITMAP>::type, BitmapDeleter> strip(
      CreateDIBSection(screen.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On failure the list stays as it was.
  if (!strip || !bits) return;
  uint32_t* px = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * count; ++x) {
      // With squares 16 wide, x = 20 takes colour 1.
      const COLORREF c = colours[x / w];
      // COLORREF has red in its low byte, the bitmap has blue there.
      px[y * w * count + x] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
  // Magenta is the mask, so a magenta square would be transparent.
  list->AddMasked(strip.get(), RGB(255, 0, 255));
}

}  // namespace sentova
