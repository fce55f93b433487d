// Window regions: shaped forms and buttons.
#pragma once
#include <vector>

#include "ui/graphics.h"

namespace ui {

// The region of every pixel of bmp whose colour is not transparent, offset by
// (x, y). Null for an empty bitmap. The caller owns the region.
HRGN RegionFromBitmap(const TBitmap* bmp, TColor transparent, int x = 0, int y = 0);
// The union of the rectangles.
HRGN RegionFromRects(const std::vector<TRect>& rects);

}  // namespace ui
