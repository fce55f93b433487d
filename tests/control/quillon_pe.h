// What the control's PE tests share: the module beside the test, child
// programs run to their end, and calls by member id.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillon_test {

std::wstring BinFolder();  // with a trailing backslash
std::wstring ControlPath();
// Runs a command line to its end (at most 60 s); its exit code, -1 when it
// could not start or did not end. Its standard output goes to *out.
int RunProgram(const std::wstring& command, std::string* out = nullptr);
int Regsvr32(const std::wstring& options);
// A file of `size` bytes with the pieces at their offsets and holes between
// (sparse, so it costs no disk); an old file of the name is replaced.
bool WriteSparseFile(const std::string& path, int64_t size,
                     const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& pieces);

}  // namespace quillon_test
