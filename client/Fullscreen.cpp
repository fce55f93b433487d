#include "client/Fullscreen.h"

#include "client/Channelinfo.h"
#include "client/Main.h"
#include "outside/yarrow/yarrow.h"

namespace {

// The window over the screen while FullScreenOn is set.
int g_fullWindow = -1;

}  // namespace

void ToggleFullScreen(int w) {
  if (!MainForm) return;
  if (!MainForm->FullScreenOn) {
    YarrowerFullScreen(w, 1);
    MainForm->FullScreenOn = true;
    g_fullWindow = w;
    return;
  }
  YarrowerFullScreen(w, 0);
  switch (MainForm->LayoutButton) {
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
  MainForm->FullScreenOn = false;
  g_fullWindow = -1;
}

void LeaveFullScreenOf(int w) {
  if (MainForm && MainForm->FullScreenOn && w == g_fullWindow) ToggleFullScreen(w);
}
