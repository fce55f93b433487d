// A PE test program whose cases pass and one of which leaves a fault for the
// program's end, as a static destructor or a DLL's detach would: run by
// exit_fault_batch_test.py, which shows the batch runner failing it. It is
// not registered itself.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void WriteThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

TEST(ExitFault, Passes) { SUCCEED(); }

TEST(ExitFault, PassesAndLeavesAFaultForTheEnd) { std::atexit(WriteThroughNull); }
