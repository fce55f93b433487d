/*
 * Opens an existing file, takes its size and last-write time from the same handle and converts the
 * time into calendar fields.
 */
#include "client/Filestamp.h"

#include <memory>
#include <type_traits>

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

}  // namespace

bool ReadFileStamp(const std::string& path, TFileStamp* stamp) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(file.get(), &size) || !GetFileTime(file.get(), nullptr, nullptr, &written)) return false;
  stamp->size = static_cast<uint64_t>(size.QuadPart);
  // The size is already stored here, so a failed conversion returns false with the stamp partly
  // filled.
  return FileTimeToSystemTime(&written, &stamp->written) != FALSE;
}
