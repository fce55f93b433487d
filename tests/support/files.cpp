/*
 * Gives tests temporary folders of their own and whole-file reading, writing, listing and removal.
 * The filesystem calls that touch the disk take an error_code, so their failures come back as
 * false, an empty result or a TempFolder that is not Ok, and not as exceptions.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder(const std::string& prefix) : TempFolder(prefix, fs::path()) {}

TempFolder::TempFolder(const std::string& prefix, const fs::path& under) {
  std::error_code ec;
  // When a base is given, ec stays clear; when the system's folder can't be found, path_ stays
  // empty and Ok() is false.
  const fs::path base = under.empty() ? fs::temp_directory_path(ec) : under;
  if (ec) return;
  std::random_device rd;
  // The clock is mixed into the seed so that the names still differ between runs if random_device
  // repeats its values.
  std::mt19937_64 gen(rd() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "-%016llx", static_cast<unsigned long long>(gen()));
    fs::path p = base / (prefix + name);
    // create_directory is false for a folder that already existed: someone else's.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
    // A real error, such as a missing base folder, would recur with any name, so only a name
    // already taken leads to another attempt.
    if (ec) return;
  }
}

TempFolder::~TempFolder() {
  // An empty path_ means no folder was created, so there is nothing of its own to remove.
  if (Ok()) RemoveTree(path_);
}

std::string TempFolder::Path() const {
  if (!Ok()) return std::string();
  // Appending an empty name adds the trailing separator that File relies on when it joins a name
  // by plain concatenation.
  return (path_ / "").string();
}

std::wstring TempFolder::WPath() const {
  if (!Ok()) return std::wstring();
  return (path_ / "").wstring();
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the check has to follow it to catch a full disk.
  // A failed open also ends as false here.
  f.close();
  return !f.fail();
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  // An empty file sets the fail state of s, not of f; bytes becomes empty and the result is still
  // true.
  s << f.rdbuf();
  bytes = s.str();
  return true;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ReadBytes(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::string text;
  if (!ReadFile(path, text)) return false;
  bytes->assign(text.begin(), text.end());
  return true;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // increment(ec) replaces ++, which would throw. An error ends the loop and the names found so
  // far are returned; fe is separate so that one unreadable entry does not stop the listing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fe;
    if (!it->is_directory(fe)) names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, so sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

bool RemoveTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  // A folder that was never there counts as removed, since remove_all reports no error for it.
  return !ec && !Exists(folder);
}

void RemoveKeptCopies(const fs::path& path, const std::string& tail) {
  const std::string start = path.filename().string() + tail;
  // A bare file name has no parent path and means the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (const std::string& name : FilesIn(folder)) {
    std::error_code ec;
    // True only for a match at position 0, so "book.xml" with tail ".broken-" spares "book.xml"
    // itself; an empty tail would include it.
    if (name.rfind(start, 0) == 0) fs::remove(folder / name, ec);
  }
}

}  // namespace testsupport
