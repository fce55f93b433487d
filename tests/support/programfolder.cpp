/*
 * Builds a runnable copy of a program from the running test's folder; the constructor's copies are
 * chained, so the first failure skips the later ones and leaves Ok() false.
 */
#include "tests/support/programfolder.h"

#include <windows.h>

#include <filesystem>

namespace testsupport {

bool CopyMatching(const std::string& from, const std::string& pattern, const std::string& to) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The copy stands before `&& ok` so that one failure does not keep the later files from being
    // copied; the failure itself stays in ok.
    ok = CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

std::string TestProgramFolder() {
  char buf[MAX_PATH * 2];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  const std::string p(buf, n);
  const size_t slash = p.find_last_of("\\/");
  // The slash is kept, so names can be appended directly: C:\t\a.exe gives C:\t\.
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

ProgramFolder::ProgramFolder(const std::string& exe, const std::string& prefix, const std::string& under)
    : folder_(prefix, std::filesystem::path(under)), exe_(exe), path_(folder_.Path()) {
  if (!folder_.Ok()) return;
  const std::string bin = TestProgramFolder();
  ok_ = CopyFileA((bin + exe_).c_str(), Exe().c_str(), FALSE) && CopyMatching(bin, "*.dll", path_) &&
        CreateDirectoryA((path_ + "Languages").c_str(), nullptr) &&
        CopyMatching(bin + "Languages\\", "*.lng", path_ + "Languages\\");
}

}  // namespace testsupport
