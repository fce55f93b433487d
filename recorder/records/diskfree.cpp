#include <windows.h>

#include "recorder/records/download.h"

namespace korvex {

int64_t DiskFreeBytes(const std::string& path) {
  std::string root;
  if (!FreeSpaceRoot(path, &root)) return -1;
  ULARGE_INTEGER avail;
  // A disk mounted on the folder has room of its own, not the drive's.
  const DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    const std::string folder = !path.empty() && path.back() == '\\' ? path : path + "\\";
    if (GetDiskFreeSpaceExA(folder.c_str(), &avail, nullptr, nullptr)) return static_cast<int64_t>(avail.QuadPart);
  }
  if (!GetDiskFreeSpaceExA(root.empty() ? nullptr : root.c_str(), &avail, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(avail.QuadPart);
}

}  // namespace korvex
