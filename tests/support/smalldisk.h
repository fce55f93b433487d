// A small disk of a test's own, to fill and free: a tmpfs mounted on a new
// folder (the test must run as root).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/files.h"

namespace testsupport {

// A tmpfs of `bytes` mounted on a new folder (or on `folder`, which must
// exist), unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(uint64_t bytes, const std::string& folder = "");
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Ok() const { return ok_; }
  // The folder, ending with a backslash.
  std::string Path() const { return path_; }

 private:
  uint64_t DiskSize() const;
  std::unique_ptr<TempFolder> folder_;
  std::string path_, unix_;
  uint64_t size_ = 0;
  bool ok_ = false;
};

// Fills the disk of `path` with that file until no byte more goes; true when
// the disk said it is full.
bool FillDisk(const std::string& path);
// Fills the disk of `path` with that file so that `free` bytes stay free (0:
// full); true when the disk then has exactly that much left.
bool FillDiskLeaving(const std::string& path, uint64_t free);

}  // namespace testsupport
