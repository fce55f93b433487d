// Sentova's own pictures: plain 16x16 squares in colours a look at the tray
// tells apart, a strip per image list.
#pragma once
#include <vector>

#include "ui/imagelist.h"

namespace sentova {

// The normal tray pictures: 0 grey, 1 green.
constexpr COLORREF kTrayNormal[] = {RGB(128, 128, 128), RGB(0, 160, 0)};
// The alarm animation's frames.
constexpr COLORREF kTrayAlarmFrames[] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
// The recorder list's images: 0 normal, 1 alarm.
constexpr COLORREF kRowImages[] = {RGB(0, 160, 0), RGB(255, 0, 0)};

void AddSquares(TImageList* list, const COLORREF* colours, int count);

}  // namespace sentova
