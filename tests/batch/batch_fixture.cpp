// The cases batch_runner_test.py hands to scripts/batch-tests.py: one that
// passes alone but fails after another case ran in the same process, and one
// that ends the process in the middle of a batch, and one that passes and
// leaves a fault for the process's end.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
bool g_marked = false;

void WriteThroughNull() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}
}  // namespace

TEST(Shared, FirstLeavesItsMark) { g_marked = true; }

TEST(Shared, SecondFindsNoMark) {
  EXPECT_FALSE(g_marked) << "an earlier case in this process left its mark";
}

TEST(Ends, TheProgram) { std::_Exit(3); }

TEST(Ends, AfterTheEnd) { SUCCEED(); }

TEST(Exit, PassesAndLeavesAFaultForTheEnd) { std::atexit(WriteThroughNull); }
