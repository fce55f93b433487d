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
// A case that runs long says where its thread stands while it still runs
// (tests/support/stallreport.h).
#include <gtest/gtest.h>

#include "tests/support/stallreport.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::InstallStallReport();
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  if (const char* path = std::getenv("KX_RESULT_FILE")) {
    if (*path) {
      if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%d\n", result);
        std::fclose(f);
      }
    }
  }
  return result;
}
