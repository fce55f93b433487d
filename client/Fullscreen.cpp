/*
 * Puts one wall window over the screen and later restores the layout named by LayoutButton, with
 * FullScreenOn and g_fullWindow changing together.
 */
#include "client/Fullscreen.h"

#include "client/Channelinfo.h"
#include "client/Shell.h"
#include "outside/yarrow/yarrow.h"

bool FullScreenOn = false;

namespace {

// The window over the screen while FullScreenOn is set.
int g_fullWindow = -1;

}  // namespace

void ToggleFullScreen(int w) {
  if (!MainWindowForm()) return;
  if (!FullScreenOn) {
    YarrowerFullScreen(w, 1);
    FullScreenOn = true;
    g_fullWindow = w;
    return;
  }
  YarrowerFullScreen(w, 0);
  switch (LayoutButton) {
    case 1:
      SetLayoutOne();
      break;
    case 2:
      SetLayoutFour();
      break;
    case 3:
      SetLayoutSix();
      break;
    case 4:
      SetLayoutNine();
      break;
    default:
      break;
  }
  // Cleared only after the layout call, so the SetLayout functions still see FullScreenOn as true.
  FullScreenOn = false;
  g_fullWindow = -1;
}

void LeaveFullScreenOf(int w) {
  if (MainWindowForm() && FullScreenOn && w == g_fullWindow) ToggleFullScreen(w);
}
