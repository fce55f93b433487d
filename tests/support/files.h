// Temporary folders and whole files for tests, natively and under wine.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end. The name is unique among processes that start at the same
// moment too (parallel test lanes reuse process ids).
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kx");
  // The same under another base folder.
  TempFolder(const std::string& prefix, const std::filesystem::path& base);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  // With a trailing separator.
  std::string Path() const;
  std::wstring WPath() const;
  // A name inside the folder.
  std::string File(const std::string& name) const { return Path() + name; }

 private:
  std::filesystem::path path_;
};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes);
bool ReadFile(const std::filesystem::path& path, std::string& bytes);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
bool ReadBytes(const std::filesystem::path& path, std::vector<uint8_t>* bytes);
bool Exists(const std::filesystem::path& path);
bool IsFolder(const std::filesystem::path& path);
// Names of the files (not folders) in a folder, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder);
// Removes a folder with everything in it; false when something stayed.
bool RemoveTree(const std::filesystem::path& folder);
// Removes the files beside `path` whose names begin with its name and `tail`
// (the copies a program keeps of a file, such as "book.xml.broken-...").
void RemoveKeptCopies(const std::filesystem::path& path, const std::string& tail);

}  // namespace testsupport
