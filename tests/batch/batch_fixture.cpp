// The cases batch_runner_test.py hands to scripts/batch-tests.py: one that
// passes alone but fails after another case ran in the same process, and one
// that ends the process in the middle of a batch.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
bool g_marked = false;
}

TEST(Shared, FirstLeavesItsMark) { g_marked = true; }

TEST(Shared, SecondFindsNoMark) {
  EXPECT_FALSE(g_marked) << "an earlier case in this process left its mark";
}

TEST(Ends, TheProgram) { std::_Exit(3); }

TEST(Ends, AfterTheEnd) { SUCCEED(); }
