#include "client/Fullscreen.h"

#include "client/Channelinfo.h"
#include "client/Main.h"
#include "outside/yarrow/yarrow.h"

void ToggleFullScreen(int w) {
  if (!MainForm) return;
  if (!MainForm->FullScreenOn) {
    YarrowerFullScreen(w, 1);
    MainForm->FullScreenOn = true;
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
}
