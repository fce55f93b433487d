// Pictures of the windows a layout test measured, for a person to look at:
// kept only when KX_LAYOUT_SHOTS names a folder.
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

// Saves what the screen shows of `w` as <KX_LAYOUT_SHOTS>\<name>.bmp; does
// nothing when the variable is not set. True when a picture was written.
bool KeepShot(HWND w, const std::string& name);

}  // namespace testsupport
