/*
 * Retries a process start on one particular error and returns at once on success or any other
 * failure.
 */
#include "tests/support/startprocess.h"

#include <cstdio>

namespace testsupport {

BOOL StartProcess(const std::function<BOOL()>& start) {
  constexpr int kTries = 5;
  for (int attempt = 1;; ++attempt) {
    if (start()) return TRUE;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == kTries) return FALSE;
    std::fprintf(stderr, "wine refused to start a process (attempt %d of %d, error %lu): trying again\n", attempt,
                 kTries, error);
    std::fflush(stderr);
    Sleep(500);
    // Printing and sleeping may change the thread's last error, so it is put back.
    SetLastError(error);
  }
}

}  // namespace testsupport
