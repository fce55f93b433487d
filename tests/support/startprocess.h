// Starting a program from a test under wine.
#pragma once
#include <windows.h>

#include <functional>

namespace testsupport {

// Runs `start` (a CreateProcess call) and returns what it returned. A start
// that wine refuses with ERROR_INTERNAL_ERROR is tried again, up to five
// times, half a second apart: a loaded wine now and then fails a new process
// in its own start-up, before any code of the program has run, and that
// says nothing of the program. Each refusal is printed to standard error.
// GetLastError() afterwards is the last start's.
BOOL StartProcess(const std::function<BOOL()>& start);

}  // namespace testsupport
