// What the control's PE tests share: the module beside the test, child
// programs run to their end, and calls by member id.
#pragma once
#include <windows.h>

#include <string>

namespace quillon_test {

std::wstring BinFolder();  // with a trailing backslash
std::wstring ControlPath();
// Runs a command line to its end (at most 60 s); its exit code, -1 when it
// could not start or did not end. Its standard output goes to *out.
int RunProgram(const std::wstring& command, std::string* out = nullptr);
int Regsvr32(const std::wstring& options);

}  // namespace quillon_test
