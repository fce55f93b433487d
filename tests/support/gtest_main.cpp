// The main of the PE test programs.
//
// Under wine a process's end has two halves: its server marks it ended with
// its exit code, then its Unix process exits. On a busy machine the second
// half can come late, and the server then ends it with SIGKILL: whoever waits
// on the Unix process sees "Killed" in place of the tests' result. So the
// result is also written, before the process begins to end, to the file
// KX_RESULT_FILE names (scripts/wine-run.sh and scripts/i686-run.sh read it
// when wine's kill hides the exit code).
//
// A fault after the cases (an atexit handler, a static destructor, a thread
// left running) must fail the program: wine's own handling of it starts its
// debugger, after which the exit code is now the fault's, now 0. From the
// cases' end on, the program ends itself at such a fault with the fault's
// code, and records that in place of the cases' result.
//
// A case that runs long says where its thread stands while it still runs
// (tests/support/stallreport.h).
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/stallreport.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Record(unsigned result) {
  if (const char* path = std::getenv("KX_RESULT_FILE")) {
    if (*path) {
      if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%u\n", result);
        std::fclose(f);
      }
    }
  }
}

LONG WINAPI EndAtTheFault(EXCEPTION_POINTERS* e) {
  const DWORD code = e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionCode : 0xff;
  const void* at = e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionAddress : nullptr;
  std::fprintf(stderr, "test program: exception 0x%08lx at %p after its cases: it ends with that code\n",
               static_cast<unsigned long>(code), at);
  std::fflush(stderr);
  // What a Unix parent sees is the low byte: never 0 here.
  const UINT exitCode = (code & 0xff) != 0 ? code : 0xff;
  Record(exitCode & 0xff);
  TerminateProcess(GetCurrentProcess(), exitCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::InstallStallReport();
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  Record(static_cast<unsigned>(result));
  SetUnhandledExceptionFilter(EndAtTheFault);
  return result;
}
