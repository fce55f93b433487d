// A program folder of Korvex's own for one test: the program, its DLLs, its
// string files and a host book, under the temporary folder.
#pragma once
#include <string>

#include "tests/support/files.h"

namespace korvextest {

class ProgramFolder {
 public:
  // Copies Korvex.exe, the DLLs and Languages\ from the test's own folder.
  ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }   // with a trailing '\'
  std::string Exe() const { return path_ + "Korvex.exe"; }

 private:
  testsupport::TempFolder folder_{"korvex"};
  std::string path_;
  bool ok_ = false;
};

// A text of the English string file, section "Korvex", read through the
// string library beside the tests.
std::string English(const char* id);

}  // namespace korvextest
