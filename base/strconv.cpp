/*
 * Converts texts between code pages and numbers, and splits and tests paths. StrToIntDef rests on
 * TryStrToInt, which trims first, and ProgramFolder on ExtractFilePath.
 */
#include "base/strconv.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace base {

std::wstring Widen(const std::string& s, unsigned codePage) {
  if (s.empty()) return {};
  UINT cp = codePage ? codePage : CP_ACP;
  // The first call only measures; the second fills a string of that size. The explicit length lets
  // embedded NULs through and adds no terminator.
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string Narrow(const std::wstring& s, unsigned codePage) {
  if (s.empty()) return {};
  UINT cp = codePage ? codePage : CP_ACP;
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string a(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), &a[0], n, nullptr, nullptr);
  return a;
}

std::string IntToStr(long long v) { return std::to_string(v); }

// On failure out is left untouched.
bool TryStrToInt(const std::string& s, int& out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  const char* p = t.c_str();
  bool hex = false;
  if (*p == '$') { hex = true; ++p; }
  else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) { hex = true; p += 2; }
  if (!*p) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  long long v = std::strtoll(p, &end, hex ? 16 : 10);
  // Characters left over, as in "12a", refuse the text. Hexadecimal may use all 32 bits:
  // "$FFFFFFFF" passes and becomes -1, while decimal stops at INT_MAX.
  if (*end || errno == ERANGE || v < INT_MIN || v > (hex ? 0xFFFFFFFFLL : INT_MAX)) return false;
  out = static_cast<int>(v);
  return true;
}

int StrToIntDef(const std::string& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string ExtractFilePath(const std::string& path) {
  // The colon counts too: "C:a.txt" splits into "C:" and "a.txt".
  size_t p = path.find_last_of("\\/:");
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t p = path.find_last_of("\\/:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ProgramFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return ExtractFilePath(std::string(buf, n));
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // The failure value has every bit set, the directory bit included, so it must be ruled out.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace base
