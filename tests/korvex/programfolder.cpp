#include "tests/korvex/programfolder.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "tests/driver/guidriver.h"

namespace korvextest {
namespace {

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path + "\\");
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

bool CopyMatching(const std::string& from, const std::string& pattern, const std::string& to) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    ok = CopyFileA((from + fd.cFileName).c_str(), (to + fd.cFileName).c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return ok;
}

}  // namespace

ProgramFolder::ProgramFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  static int serial = 0;
  path_ = std::string(temp) + "korvex-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) +
          "-" + std::to_string(GetTickCount()) + "\\";
  if (!CreateDirectoryA(path_.c_str(), nullptr)) return;
  const std::string bin = guidriver::OwnFolder();
  ok_ = CopyFileA((bin + "Korvex.exe").c_str(), Exe().c_str(), FALSE) && CopyMatching(bin, "*.dll", path_) &&
        CreateDirectoryA((path_ + "Languages").c_str(), nullptr) &&
        CopyMatching(bin + "Languages\\", "*.lng", path_ + "Languages\\");
}

ProgramFolder::~ProgramFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return true;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

std::string English(const char* id) {
  using OpenFn = BOOL(__cdecl*)(const char*);
  using GetFn = const char*(__cdecl*)(const char*);
  static HMODULE lib = LoadLibraryA((guidriver::OwnFolder() + "language.dll").c_str());
  if (!lib) return "(no language.dll)";
  auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "OpenStrings")));
  auto get = reinterpret_cast<GetFn>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "GetString")));
  open("Korvex");
  const char* t = get(id);
  return t ? t : "";
}

}  // namespace korvextest
