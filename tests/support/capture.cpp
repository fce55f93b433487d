#include "tests/support/capture.h"

#include <cstdio>

namespace testsupport {

Dib::Dib(int width, int height, HDC like) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  dc_ = CreateCompatibleDC(like);
  if (!bitmap_ || !bits || !dc_) return;
  old_ = SelectObject(dc_, bitmap_);
  bits_ = static_cast<const uint32_t*>(bits);
}

Dib::~Dib() {
  if (dc_ && old_) SelectObject(dc_, old_);
  if (dc_) DeleteDC(dc_);
  if (bitmap_) DeleteObject(bitmap_);
}

namespace {

// Copies a rectangle of a device context into a top-down 32-bit bitmap.
Image Grab(HDC from, int x, int y, int w, int h) {
  Image img;
  if (!from || w <= 0 || h <= 0) return img;
  Dib dib(w, h, from);
  if (!dib.Ok()) return img;
  BitBlt(dib.dc(), 0, 0, w, h, from, x, y, SRCCOPY);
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
  RECT r{};
  GetWindowRect(w, &r);
  return CaptureScreenRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

Image CaptureClient(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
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
    if (!Near(img.At((2 * k + 1) * img.width / 16, y), kBars[k])) return false;
  }
  return true;
}

bool ShowsColourBars(HWND w) { return ShowsColourBars(CaptureClient(w)); }

bool Image::SaveBmp(const std::string& path) const {
  if (Empty()) return false;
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
  for (int y = height - 1; ok && y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t v = At(x, y);
      row[static_cast<size_t>(x) * 3] = v & 0xFF;
      row[static_cast<size_t>(x) * 3 + 1] = (v >> 8) & 0xFF;
      row[static_cast<size_t>(x) * 3 + 2] = (v >> 16) & 0xFF;
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

Image LoadBmp(const std::string& path) {
  Image img;
  HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (!bmp) return img;
  BITMAP info{};
  GetObjectA(bmp, sizeof info, &info);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  HDC dc = GetDC(nullptr);
  const int rows = pixels.empty() ? 0 : GetDIBits(dc, bmp, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(bmp);
  if (rows != info.bmHeight) return img;
  img.width = info.bmWidth;
  img.height = info.bmHeight;
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  img.pixels = std::move(pixels);
  return img;
}

namespace {

BOOL CALLBACK IsTray(HWND w, LPARAM l) {
  char cls[64] = "", title[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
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
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (Near(img.At(x, y), colour, 16)) {
        if (at) *at = POINT{r.left + x, r.top + y};
        return true;
      }
  return false;
}

}  // namespace testsupport
