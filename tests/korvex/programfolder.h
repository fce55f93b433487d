// A program folder of Korvex's own for one test: the program, its DLLs, its
// string files and a host book, under the temporary folder.
#pragma once
#include <string>

#include "tests/support/programfolder.h"

namespace korvextest {

// Korvex.exe, the DLLs and Languages\ from the test's own folder. Made
// before the test starts its Korvex, it first ends any Korvex an earlier test
// left running when that test was stopped from outside (its program ended at
// its time limit): that copy would hold the one-instance mutex, and this
// test's Korvex would say "already running" and end.
class ProgramFolder : public testsupport::ProgramFolder {
 public:
  ProgramFolder();
};

// A text of the English string file, section "Korvex", read through the
// string library beside the tests.
std::string English(const char* id);

}  // namespace korvextest
