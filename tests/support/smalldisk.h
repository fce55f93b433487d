// A small disk of a test's own, to fill and free: a tmpfs mounted on a new
// folder (the test must run as root).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// A small disk of the test's own with `free` bytes left free (0: full) by a
// file "filler", mounted on a new folder or on `folder`, which must exist.
class NearlyFullDisk {
 public:
  explicit NearlyFullDisk(uint64_t free, const std::string& folder = "");
  bool Ok() const { return disk_.Ok() && full_; }
  // The folder, without its last backslash.
  std::string Folder() const { return disk_.Path().substr(0, disk_.Path().size() - 1); }
  // The files on it but the filler.
  std::vector<std::string> Files() const;

 private:
  SmallDisk disk_;
  bool full_ = false;
};

}  // namespace testsupport
