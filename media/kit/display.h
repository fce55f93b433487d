// The display check of an engine's start-up: the colour depth of the current
// display mode, and the box an engine shows when it cannot work in it.
#pragma once

namespace kit {

// Bits per pixel of the current display mode; 24 when the mode does not say.
int DisplayDepth();
// "Application can't support N bit mode !", caption "Error".
void RefuseDisplayDepth(int depth);
// 1 on a 24- or 32-bit display; else the box above and 0.
int CheckDisplayDepth();

}  // namespace kit
