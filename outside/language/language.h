// language.dll: the user-visible texts of the suite's programs in several
// languages, and the dialog that chooses the language. Plain C exports with
// the __cdecl convention, bound by name or by ordinal (1 and 2).
#pragma once

#include <windows.h>

#include "suite/messages.h"

#ifdef LANGUAGE_BUILDING
#define LANGUAGE_API extern "C" __declspec(dllexport)
#else
#define LANGUAGE_API extern "C" __declspec(dllimport)
#endif

// Makes GetString answer from `section` ("Korvex", "Dorrak", ...) in the
// current language. TRUE (1) when the library holds that section, else FALSE
// (0). Cheap enough to call every time a window is shown.
LANGUAGE_API BOOL __cdecl OpenStrings(const char* section);

// The text of `id` in the open section, in the active ANSI code page. The
// text belongs to the library and stays valid until the library is unloaded;
// an id the section lacks gives the id itself.
LANGUAGE_API const char* __cdecl GetString(const char* id);

// Lets the user choose the language (modal, owned by `owner`). After a change
// every top-level window of the programs that use the library receives
// WM_LANGUAGE_CHANGED. Returns 1 when the language changed, else 0.
LANGUAGE_API int __cdecl OpenSettingDialog(HWND owner, const char* section);

// For programs that bind by ordinal.
typedef BOOL(__cdecl* OpenStringsFn)(const char* section);  // ordinal 1
typedef const char*(__cdecl* GetStringFn)(const char* id);   // ordinal 2
typedef int(__cdecl* OpenSettingDialogFn)(HWND owner, const char* section);
