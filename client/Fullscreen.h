// One wall window over the whole screen.
#pragma once

// The floating bar's full-screen button: shows w alone over the screen, or
// brings the wall back in the layout the layout buttons chose last.
void ToggleFullScreen(int w);
