// The shell's folder browser over the computer's drives, for the folder the
// copies go to.
#pragma once
#include <windows.h>

#include <string>

namespace dorrak {

// Shows the browser over `owner`, opening at `folder`; when a file-system
// folder is picked, stores its path in `folder` with one trailing backslash
// and returns true.
bool BrowseFolder(HWND owner, const std::string& title, std::string& folder);

}  // namespace dorrak
