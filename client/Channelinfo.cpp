/*
 * Switches the player engine's layout and mirrors it in SplitMode; the one-window layout passes
 * the engine's focused window, the others pass 0.
 */
#include "client/Channelinfo.h"

#include "outside/yarrow/yarrow.h"

int FocusWindow = 0;
int SplitMode = 0;
int WindowCount = 0;
unsigned char LayoutButton = 0;

void SetLayoutOne() {
  YarrowerSetSplitMode(YarrowerGetFocus(0), 0);
  SplitMode = 0;
}

void SetLayoutFour() {
  YarrowerSetSplitMode(0, 1);
  SplitMode = 1;
}

void SetLayoutSix() {
  YarrowerSetSplitMode(0, 2);
  SplitMode = 2;
}

void SetLayoutNine() {
  YarrowerSetSplitMode(0, 3);
  SplitMode = 3;
}

