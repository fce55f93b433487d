#include "recorder/hostbook/locallog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/classes.h"
#include "base/inifile.h"
#include "base/strconv.h"

const char kLocalLogCreationText[] =
    "[RUNTIMETOTAL]\r\nTotal=0\r\n[ALARMTOTAL]\r\nTotal=0\r\n[RUNTIME]\r\n[ALARM]\r\n";

namespace {

const char kTotalKey[] = "Total";

std::string KeyName(long long i) { return "log" + std::to_string(i); }

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A missing count, or one that is not a decimal number, is 0; so is a
// negative one, which would name keys below log0.
long long ReadCount(const TIniFile& ini, const char* section) {
  std::string text = base::Trim(ini.ReadString(section, kTotalKey, ""));
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno == ERANGE) return 0;
  return n;
}

// Keeps the newest kLocalLogKept of the n entries as log0 upwards. The kept
// entries are all read before any is written, so none is written over
// before it was read; a key the count names but the file lacks gives an
// empty entry. Key by key: the platform's whole-section calls are limited in
// size on some systems, and the cost follows the keys the section holds,
// not a count an edited file may hold.
void Trim(TIniFile& ini, const char* section, long long n) {
  long long first = n - kLocalLogKept;
  std::vector<std::string> kept;
  kept.reserve(kLocalLogKept);
  for (int j = 0; j < kLocalLogKept; ++j) kept.push_back(ini.ReadString(section, KeyName(first + j), ""));
  for (int j = 0; j < kLocalLogKept; ++j) ini.WriteString(section, KeyName(j), kept[static_cast<size_t>(j)]);
  // The rest of the keys the count covers go.
  TStringList keys;
  ini.ReadSection(section, keys);
  for (int i = 0; i < keys.Count(); ++i) {
    std::string key = Lower(base::Trim(keys[i]));
    if (key.size() < 4 || key.compare(0, 3, "log") != 0 || !std::isdigit(static_cast<unsigned char>(key[3]))) continue;
    char* end = nullptr;
    errno = 0;
    long long k = std::strtoll(key.c_str() + 3, &end, 10);
    if (*end || errno == ERANGE || (key[3] == '0' && key.size() > 4)) continue;
    if (k >= kLocalLogKept && k < n) ini.DeleteKey(section, keys[i]);
  }
}

}  // namespace

std::string LocalLogPath() { return base::ProgramFolder() + "LocalLog.ini"; }

std::string LocalLogStamp(const SYSTEMTIME& t) {
  char buf[64];
  // The year padded to four places keeps the separator at its fixed column.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

TLocalLogCreate CreateLocalLogAt(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return TLocalLogCreate::Exists;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_EXISTS ? TLocalLogCreate::Exists : TLocalLogCreate::Failed;
  DWORD size = sizeof kLocalLogCreationText - 1, written = 0;
  bool ok = WriteFile(f, kLocalLogCreationText, size, &written, nullptr) && written == size;
  CloseHandle(f);
  if (ok) return TLocalLogCreate::Created;
  // A half-written log would be taken as present at every later start.
  DeleteFileA(path.c_str());
  return TLocalLogCreate::Failed;
}

bool CreateLocalLog() { return CreateLocalLogAt(LocalLogPath()) != TLocalLogCreate::Failed; }

bool AppendLocalLogAt(const std::string& path, const std::string& text, int kind) {
  const char* entries;
  const char* totals;
  if (kind == llAlarm) {
    entries = "ALARM";
    totals = "ALARMTOTAL";
  } else if (kind == llRuntime) {
    entries = "RUNTIME";
    totals = "RUNTIMETOTAL";
  } else {
    return false;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  // One entry is one line of the file: a line break would start keys of its own.
  std::string line = text;
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');

  TIniFile ini(path);
  long long n = ReadCount(ini, totals);
  if (!ini.WriteString(entries, KeyName(n), LocalLogStamp(now) + "/" + line)) return false;
  ++n;
  if (n > kLocalLogMax) {
    Trim(ini, entries, n);
    n = kLocalLogKept;
  }
  ini.WriteString(totals, kTotalKey, std::to_string(n));
  return true;
}

void AppendLocalLog(std::string text, int kind) { AppendLocalLogAt(LocalLogPath(), text, kind); }
