// The processes that use one installation of the library, kept in a small
// table that they share, so that a language change can reach their windows.
#pragma once

#include <windows.h>

namespace language {

// Adds the calling process to the table (once per process).
void RegisterClientProcess();

// Posts WM_LANGUAGE_CHANGED to every top-level window of every registered
// process that still runs, and to `owner`.
void NotifyLanguageChanged(HWND owner);

}  // namespace language
