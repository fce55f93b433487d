// Pixels of windows and of the screen, and pictures of them as BMP files.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

namespace testsupport {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;   // 0x00RRGGBB, rows top-down
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Empty() const { return pixels.empty(); }
  // A 24-bit BMP file.
  bool SaveBmp(const std::string& path) const;
};

// A top-down 32-bit DIB section selected into a memory DC of its own (the
// form layer's bitmap): a picture to draw into with GDI and read back pixel
// by pixel.
class Dib {
 public:
  Dib(int width, int height);
  ~Dib();
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  bool Ok() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // 0x00RRGGBB; call GdiFlush after drawing.
  uint32_t At(int x, int y) const { return bits_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF; }

 private:
  int width_, height_;
  std::unique_ptr<TBitmap> bitmap_;
  HDC dc_ = nullptr;
  const uint32_t* bits_ = nullptr;
};

// What the screen shows: a rectangle of it, the whole of it, a window, or a
// window's client area (other windows above it included).
Image CaptureScreenRect(int x, int y, int width, int height);
Image CaptureScreen();
Image CaptureWindow(HWND w);
Image CaptureClient(HWND w);
// What the window's own device context holds, from its client origin: for a
// window of this process whose pixels are wanted whatever lies above it.
Image CaptureWindowDC(HWND w, int width, int height);

// A BMP file as the platform reads it; empty when it is none.
Image LoadBmp(const std::string& path);

inline uint32_t Rgb(int r, int g, int b) { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }

// Each colour channel within `tolerance` of the wanted one (a decoded picture
// is close to the colours it was made of, not equal).
bool Near(uint32_t got, uint32_t want, int tolerance = 48);
// The platform's tray window of this desktop, while it shows; null otherwise.
HWND TrayWindow();
// Whether a pixel near `colour` shows in the tray window; `at` gets its
// screen point.
bool FindInTray(uint32_t colour, POINT* at = nullptr);
// The stream generator's test picture: its eight colour bars across the upper
// part of the picture.
bool ShowsColourBars(const Image& img);
// The same for what a window's client area shows on the screen.
bool ShowsColourBars(HWND w);

}  // namespace testsupport
