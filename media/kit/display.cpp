/*
 * Reads the colour depth of the current display mode and decides whether start-up may go on: 24
 * and 32 pass, while a 16-bit mode brings up a modal error box and gives 0.
 */
#include "media/kit/display.h"

#include <windows.h>

#include <cstdio>

namespace kit {

int DisplayDepth() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && (mode.dmFields & DM_BITSPERPEL) &&
        mode.dmBitsPerPel != 0)
        return int(mode.dmBitsPerPel);
    return 24;
}

void RefuseDisplayDepth(int depth) {
    char text[64];
    std::snprintf(text, sizeof(text), "Application can't support %d bit mode !", depth);
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

int CheckDisplayDepth() {
    const int depth = DisplayDepth();
    if (depth == 24 || depth == 32) return 1;
    RefuseDisplayDepth(depth);
    return 0;
}

}  // namespace kit
