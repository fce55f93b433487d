// A PE test program's report of a case that runs long: where its thread
// stands, printed while it still runs.
//
// CTest ends a test at its time limit without a word from it, and the waits
// of a case print their failure only when they end. So a case stuck in a call
// that never returns, or in waits whose sum outlasts the limit, leaves only
// its last printed line. Once a case has run KX_STALL_REPORT_S seconds
// (default 60), and again each time that much more has passed, a thread of
// the program's own prints the case's name, how long it has run, and the
// stack of the thread the case runs on, with function names and lines where
// the program's debug information has them. The case goes on as before: the
// report only looks.
#pragma once

namespace testsupport {

// Installs the report for the calling thread's cases (the main thread, before
// RUN_ALL_TESTS). KX_STALL_REPORT_S=0 turns it off.
void InstallStallReport();

}  // namespace testsupport
