// One wall window over the whole screen.
#pragma once

// One window is over the screen.
extern bool FullScreenOn;

// The floating bar's full-screen button: shows w alone over the screen, or
// brings the wall back in the layout the layout buttons chose last.
void ToggleFullScreen(int w);
// The wall comes back as ToggleFullScreen brings it when w is the window over
// the screen; nothing otherwise.
void LeaveFullScreenOf(int w);
