/*
 * Mounts a small tmpfs on a folder with the Unix mount command and fills it with file writes, so
 * that tests can meet a full disk. Starting a command tells nothing about its outcome, so the
 * constructor and destructor of SmallDisk watch the folder's reported disk size to learn when the
 * mount came or went. NearlyFullDisk joins both steps: a disk 64 KiB larger than the free space
 * wanted, then a filler file for the rest.
 */
#include "tests/support/smalldisk.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "tests/support/recsim.h"
#include "tests/support/wait.h"

namespace testsupport {

namespace {
constexpr int kMountWaitMs = 15000;

// The Unix path wine gives a folder of any of its drives.
std::string UnixFolder(const std::string& folder) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return UnixPath(folder);
  // Each byte becomes one wide character, which is right for plain ASCII paths only.
  const std::wstring wide(folder.begin(), folder.end());
  char* unix = toUnix(wide.c_str());
  if (!unix) return "";
  std::string path = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return path;
}
}  // namespace

SmallDisk::SmallDisk(uint64_t bytes, const std::string& folder) {
  if (folder.empty()) {
    folder_ = std::make_unique<TempFolder>("kx-disk", "Z:\\tmp");
    if (!folder_->Ok()) return;
    path_ = folder_->Path();
  } else {
    path_ = folder;
    if (path_.back() != '\\') path_ += '\\';
  }
  unix_ = UnixFolder(path_);
  if (unix_.empty()) return;
  while (unix_.size() > 1 && unix_.back() == '/') unix_.pop_back();
  // Rounds up past the size asked: 100000 bytes become 98 KiB, and size_ then comes to 25 pages of
  // 4096, or 102400 bytes.
  const uint64_t kib = bytes / 1024 + 1;
  if (!StartUnix("/bin/mount -t tmpfs -o size=" + std::to_string(kib) + "k kxfull \"" + unix_ + "\"")) return;
  // Mounted once the folder's disk is as large as asked, in whole pages.
  size_ = (kib * 1024 + 4095) / 4096 * 4096;
  ok_ = WaitUntil([&] { return DiskSize() == size_; }, kMountWaitMs);
}

SmallDisk::~SmallDisk() {
  // The lazy unmount (-l) detaches the folder even while files on it are open.
  if (ok_ && StartUnix("/bin/umount -l \"" + unix_ + "\""))
    WaitUntil([&] { return DiskSize() != size_; }, kMountWaitMs);
}

uint64_t SmallDisk::DiskSize() const {
  ULARGE_INTEGER total{};
  if (!GetDiskFreeSpaceExA(path_.c_str(), nullptr, &total, nullptr)) return 0;
  return total.QuadPart;
}

bool FillDisk(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(65536, 'x');
  DWORD lastError = 0;
  // Large blocks fill the disk quickly and the smaller ones use up what is left. The error kept is
  // the one that ended the single-byte writes.
  for (DWORD size : {65536u, 4096u, 1u}) {
    DWORD written = 0;
    while (::WriteFile(f, block.data(), size, &written, nullptr) && written == size) {
    }
    lastError = GetLastError();
  }
  CloseHandle(f);
  return lastError == ERROR_DISK_FULL || lastError == ERROR_HANDLE_DISK_FULL;
}

bool FillDiskLeaving(const std::string& path, uint64_t free) {
  if (free == 0) return FillDisk(path);
  const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  ULARGE_INTEGER now{};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &now, nullptr, nullptr) || now.QuadPart < free) return false;
  if (!WriteFile(path, std::string(size_t(now.QuadPart - free), 'f'))) return false;
  // Demands the exact figure. On a disk that hands out whole 4096-byte pages, this needs `free` to
  // be a multiple of 4096.
  return GetDiskFreeSpaceExA(folder.c_str(), &now, nullptr, nullptr) && now.QuadPart == free;
}

NearlyFullDisk::NearlyFullDisk(uint64_t free, const std::string& folder) : disk_(free + (64 << 10), folder) {
  if (!disk_.Ok()) return;
  full_ = FillDiskLeaving(disk_.Path() + "filler", free);
}

std::vector<std::string> NearlyFullDisk::Files() const {
  std::vector<std::string> files = FilesIn(disk_.Path());
  files.erase(std::remove(files.begin(), files.end(), "filler"), files.end());
  return files;
}

}  // namespace testsupport
