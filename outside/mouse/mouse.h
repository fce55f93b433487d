// mouse.dll: tells whether the user touched the mouse (or keyboard) since the
// last look. Plain C exports with the __cdecl convention, bound by ordinal.
#pragma once

#include <windows.h>

#ifdef MOUSE_BUILDING
#define MOUSE_API extern "C" __declspec(dllexport)
#else
#define MOUSE_API extern "C" __declspec(dllimport)
#endif

// Ordinal 1. An activity count: the result differs from the previous call's
// whenever the user gave input (anywhere in the session) in between, and
// equals it otherwise. The session's input time has a resolution of one
// millisecond: input in the very millisecond of the previous call that leaves
// the cursor where it was may go unseen.
MOUSE_API int __cdecl GetMouseActivity(void);

// Ordinal 2. Takes the current input state as the starting point. TRUE.
MOUSE_API BOOL __cdecl StartMouseWatch(void);

// Ordinal 3. Ends the watch; GetMouseActivity keeps answering. TRUE.
MOUSE_API BOOL __cdecl StopMouseWatch(void);

typedef int(__cdecl* GetMouseActivityFn)(void);
typedef BOOL(__cdecl* StartMouseWatchFn)(void);
typedef BOOL(__cdecl* StopMouseWatchFn)(void);
