// A program folder of Korvex's own for one test: the program, its DLLs, its
// string files and a host book, under the temporary folder.
#pragma once
#include <string>

#include "tests/support/programfolder.h"

namespace korvextest {

// Korvex.exe, the DLLs and Languages\ from the test's own folder.
class ProgramFolder : public testsupport::ProgramFolder {
 public:
  ProgramFolder() : testsupport::ProgramFolder("Korvex.exe", "korvex") {}
};

// A text of the English string file, section "Korvex", read through the
// string library beside the tests.
std::string English(const char* id);

}  // namespace korvextest
