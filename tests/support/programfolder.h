// A program folder of its own for one test: a program from the test's own
// folder, the DLLs beside it and its string files, under the temporary
// folder, so that the program finds its host book and language files there.
#pragma once
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace testsupport {

class ProgramFolder {
 public:
  // Copies `exe`, every DLL and Languages\*.lng from the test's own folder
  // into a new folder under `under` (the temporary folder when empty).
  ProgramFolder(const std::string& exe, const std::string& prefix, const std::string& under = std::string());
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }  // with a trailing '\'
  std::string Exe() const { return path_ + exe_; }

 private:
  TempFolder folder_;
  std::string exe_, path_;
  bool ok_ = false;
};

// Copies the files of `from` that match `pattern` into the folder `to`
// (both with a trailing '\'); false when none matched or a copy failed.
bool CopyMatching(const std::string& from, const std::string& pattern, const std::string& to);

// The folder of the running test program, with a trailing '\'.
std::string TestProgramFolder();

// The text of `id` in `section` of the English string file beside the tests,
// read by the test itself. A missing text fails the test and gives a value
// that no window shows.
std::string EnglishText(const char* section, const char* id);
// The same from another shipped string file ("Deutsch.lng").
std::string ShippedText(const char* file, const char* section, const char* id);
// Every text of `section` in a shipped string file.
std::vector<std::string> ShippedSection(const char* file, const char* section);

}  // namespace testsupport
