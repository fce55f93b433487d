#include <windows.h>

#include "recorder/records/download.h"

namespace korvex {

int64_t DiskFreeBytes(const std::string& path) {
  std::string root;
  if (!FreeSpaceRoot(path, &root)) return -1;
  ULARGE_INTEGER avail;
  if (!GetDiskFreeSpaceExA(root.empty() ? nullptr : root.c_str(), &avail, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(avail.QuadPart);
}

}  // namespace korvex
