/*
 * Copies pixels of the screen or of a window into Image values and searches them for colour bars
 * or a tray colour. The captures all end in Grab, which blits into a Dib and reads that back.
 * CaptureWindow and CaptureClient only work out a screen rectangle, while CaptureWindowDC reads
 * the window's own context. BMP files pass through TBitmap in both directions.
 */
#include "tests/support/capture.h"

#include <algorithm>

#include "ui/graphics.h"

namespace testsupport {

// With a size that is not positive, or an empty bitmap, bits_ stays null and Ok() is false; At
// must not be called then. At counts on from the pointer to row 0, so the rows must follow each
// other without gaps.
Dib::Dib(int width, int height)
    : width_(width), height_(height), bitmap_(width > 0 && height > 0 ? new TBitmap(width, height) : nullptr) {
  if (!bitmap_ || bitmap_->Empty()) return;
  dc_ = bitmap_->DC();
  bits_ = bitmap_->ScanLine(0);
}

// Defined here because the header only declares TBitmap, and unique_ptr needs the complete type to
// delete it.
Dib::~Dib() = default;

namespace {

// Copies a rectangle of a device context into a top-down 32-bit bitmap.
Image Grab(HDC from, int x, int y, int w, int h) {
  Image img;
  // An empty image is the sign of failure here, so callers test Empty() before they read pixels.
  if (!from || w <= 0 || h <= 0) return img;
  Dib dib(w, h);
  if (!dib.Ok()) return img;
  BitBlt(dib.dc(), 0, 0, w, h, from, x, y, SRCCOPY);
  // GDI may batch its calls; without the flush the loop below could read the bits before the blit
  // has reached them.
  GdiFlush();
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<size_t>(w) * h);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) img.pixels[static_cast<size_t>(yy) * w + xx] = dib.At(xx, yy);
  return img;
}

}  // namespace

Image CaptureScreenRect(int x, int y, int width, int height) {
  HDC screen = GetDC(nullptr);
  Image img = Grab(screen, x, y, width, height);
  ReleaseDC(nullptr, screen);
  return img;
}

Image CaptureScreen() { return CaptureScreenRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

Image CaptureWindow(HWND w) {
  // Zeroed so that a failed GetWindowRect leaves a rectangle of no size, which Grab turns into an
  // empty image.
  RECT r{};
  GetWindowRect(w, &r);
  return CaptureScreenRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Image CaptureClient(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  // A client rectangle starts at 0,0, so right and bottom are its size; its place on the screen
  // comes from converting the origin.
  POINT p{0, 0};
  ClientToScreen(w, &p);
  return CaptureScreenRect(p.x, p.y, r.right, r.bottom);
}

Image CaptureWindowDC(HWND w, int width, int height) {
  HDC dc = GetDC(w);
  Image img = Grab(dc, 0, 0, width, height);
  ReleaseDC(w, dc);
  return img;
}

bool Near(uint32_t got, uint32_t want, int tolerance) {
  // Goes through blue, green and red; the top byte is ignored. With tolerance 48, a channel of 208
  // still passes for 255, one of 206 does not.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

bool ShowsColourBars(const Image& img) {
  static const uint32_t kBars[8] = {Rgb(255, 255, 255), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 255, 0),
                                    Rgb(255, 0, 255),   Rgb(255, 0, 0),   Rgb(0, 0, 255),   Rgb(0, 0, 0)};
  if (img.Empty() || img.width < 16 || img.height < 16) return false;
  const int y = img.height / 4;
  for (int k = 0; k < 8; ++k) {
    // Samples the middle of each bar: at width 352 these are x 22, 66 and so on to 330. The
    // minimum width of 16 keeps the eight points two pixels apart.
    if (!Near(img.At((2 * k + 1) * img.width / 16, y), kBars[k])) return false;
  }
  return true;
}

bool ShowsColourBars(HWND w) { return ShowsColourBars(CaptureClient(w)); }

// Both ways through the form layer's bitmap, which keeps 0x00RRGGBB pixels
// top-down as an image does.
bool Image::SaveBmp(const std::string& path) const {
  if (Empty()) return false;
  TBitmap bmp(width, height);
  if (bmp.Empty()) return false;
  for (int y = 0; y < height; ++y) std::copy_n(&pixels[static_cast<size_t>(y) * width], width, bmp.ScanLine(y));
  return bmp.SaveToFile(path);
}

Image LoadBmp(const std::string& path) {
  Image img;
  TBitmap bmp;
  if (!bmp.LoadFromFile(path)) return img;
  img.width = bmp.Width();
  img.height = bmp.Height();
  img.pixels.reserve(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y) {
    const uint32_t* row = bmp.ScanLine(y);
    for (int x = 0; x < img.width; ++x) img.pixels.push_back(row[x] & 0xFFFFFF);
  }
  return img;
}

namespace {

BOOL CALLBACK IsTray(HWND w, LPARAM l) {
  char cls[64] = "", title[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  // The class name finds the Windows taskbar, the title finds Wine's tray window. Returning FALSE
  // ends the enumeration at the first match, so the result travels through the pointer in l.
  if ((std::string(cls) == "Shell_TrayWnd" || std::string(title) == "Wine System Tray") && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(l) = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND TrayWindow() {
  HWND found = nullptr;
  EnumWindows(&IsTray, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool FindInTray(uint32_t colour, POINT* at) {
  HWND tray = TrayWindow();
  if (!tray) return false;
  const Image img = CaptureWindow(tray);
  RECT r{};
  GetWindowRect(tray, &r);
  // Searches row by row, so the topmost match wins, and the leftmost within its row. The tolerance
  // of 16 is narrower than Near's default, and adding the window's corner turns image coordinates
  // into screen ones.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (Near(img.At(x, y), colour, 16)) {
        if (at) *at = POINT{r.left + x, r.top + y};
        return true;
      }
  return false;
}

}  // namespace testsupport
