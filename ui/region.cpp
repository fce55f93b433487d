/*
 * Builds GDI regions from a bitmap's opaque pixels or from a list of rectangles.
 */
#include "ui/region.h"

namespace ui {

HRGN RegionFromBitmap(const TBitmap* bmp, TColor transparent, int x, int y) {
  if (!bmp || bmp->Empty()) return nullptr;
  COLORREF key = ColorToRGB(transparent);
  // A COLORREF holds red in its low byte, while the pixels hold blue there, so the key is
  // reordered: RGB(255, 0, 128) is 0x8000FF as a COLORREF and 0xFF0080 here.
  const uint32_t k = (static_cast<uint32_t>(GetRValue(key)) << 16) |
                     (static_cast<uint32_t>(GetGValue(key)) << 8) | GetBValue(key);
  // One rectangle per run of opaque pixels, gathered into region data at once.
  std::vector<RECT> runs;
  for (int row = 0; row < bmp->Height(); ++row) {
    const uint32_t* p = bmp->ScanLine(row);
    int col = 0;
    while (col < bmp->Width()) {
      while (col < bmp->Width() && (p[col] & 0xFFFFFF) == k) ++col;
      int start = col;
      while (col < bmp->Width() && (p[col] & 0xFFFFFF) != k) ++col;
      // Right and bottom are exclusive: opaque columns 3 to 6 of row 2, with x 10 and y 0, give
      // {13, 2, 17, 3}.
      if (col > start) runs.push_back(RECT{start + x, row + y, col + x, row + y + 1});
    }
  }
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* rd = reinterpret_cast<RGNDATA*>(data.data());
  rd->rdh.dwSize = sizeof(RGNDATAHEADER);
  rd->rdh.iType = RDH_RECTANGLES;
  rd->rdh.nCount = static_cast<DWORD>(runs.size());
  rd->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  rd->rdh.rcBound = RECT{x, y, x + bmp->Width(), y + bmp->Height()};
  if (!runs.empty()) memcpy(rd->Buffer, runs.data(), runs.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
}

HRGN RegionFromRects(const std::vector<TRect>& rects) {
  // Starting from an empty region lets the first union work, and an empty list yields an empty
  // region, not null.
  HRGN all = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : rects) {
    HRGN one = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(all, all, one, RGN_OR);
    DeleteObject(one);
  }
  return all;
}

}  // namespace ui
