// Pixels as the screen shows them, read from the desktop's device context.
#include <cstdio>

#include "tests/driver/guidriver.h"

namespace guidriver {

namespace {
// Takes screen coordinates; a width or height of zero or less, or a bitmap that cannot be made,
// gives an empty image.
Image Grab(int x, int y, int w, int h) {
  Image img;
  if (w <= 0 || h <= 0) return img;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height makes the rows run top down, so the first pixel copied out is the top left
  // one.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, x, y, SRCCOPY);
    // GDI may batch the blit; it must be finished before the bits are read straight from memory.
    GdiFlush();
    img.width = w;
    img.height = h;
    const auto* p = static_cast<const uint32_t*>(bits);
    img.pixels.assign(p, p + static_cast<size_t>(w) * h);
    // The high byte of a 32-bit BI_RGB pixel is undefined; cleared, a pixel compares equal to a
    // plain 0xRRGGBB value.
    for (uint32_t& px : img.pixels) px &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return img;
}
}  // namespace

Image CaptureScreen() { return Grab(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

Image CaptureWindow(HWND w) {
  RECT r = ScreenRect(w);
  return Grab(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Image CaptureClient(HWND w) {
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  RECT r{};
  GetClientRect(w, &r);
  POINT p{0, 0};
  ClientToScreen(w, &p);
  return Grab(p.x, p.y, r.right, r.bottom);
}

bool Image::SaveBmp(const std::string& path) const {
  if (Empty()) return false;
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + stride * static_cast<uint32_t>(height);
  ih.biSize = sizeof ih;
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&ih, sizeof ih, 1, f) == 1;
  std::vector<uint8_t> row(stride, 0);
  // A positive biHeight means bottom-up rows, so the last one is written first.
  for (int y = height - 1; ok && y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t v = At(x, y);
      row[static_cast<size_t>(x) * 3] = v & 0xFF;
      row[static_cast<size_t>(x) * 3 + 1] = (v >> 8) & 0xFF;
      row[static_cast<size_t>(x) * 3 + 2] = (v >> 16) & 0xFF;
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // Closed first, so that the file is released even after a failed write, and a failed final flush
  // also returns false.
  return std::fclose(f) == 0 && ok;
}

bool SaveScreenshot(const std::string& path) { return CaptureScreen().SaveBmp(path); }

bool WaitForClientPixel(HWND w, int x, int y, uint32_t rgb, int timeoutMs) {
  return WaitUntil(
      [&] {
        Image img = CaptureClient(w);
        // A point outside the client area counts as not yet matching, so a window still growing is
        // waited for.
        return x >= 0 && y >= 0 && x < img.width && y < img.height && img.At(x, y) == rgb;
      },
      timeoutMs);
}

}  // namespace guidriver
