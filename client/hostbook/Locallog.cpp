#include "Locallog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "ui/classes.h"
#include "ui/dialogs.h"
#include "ui/inifile.h"
#include "ui/strconv.h"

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
  std::string text = ui::Trim(ini.ReadString(section, kTotalKey, ""));
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno == ERANGE) return 0;
  return n;
}

// Keeps the newest kLocalLogKept of the n entries as log0 upwards. The
// section is read once and written back whole, so the cost does not follow
// the count and no entry is written over before it was read; keys the count
// does not name give empty entries, as a key-by-key move would.
bool Trim(const std::string& path, const char* section, long long n) {
  TIniFile ini(path);
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::map<std::string, std::string> values;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    values.emplace(Lower(ui::Trim(line.substr(0, eq))), ui::Trim(line.substr(eq + 1)));   // the first of a name counts
  }
  long long first = n - kLocalLogKept;
  std::string block;
  for (int j = 0; j < kLocalLogKept; ++j) {
    auto it = values.find(KeyName(first + j));
    block += KeyName(j) + "=" + (it != values.end() ? it->second : std::string()) + '\0';
  }
  block += '\0';
  return WritePrivateProfileSectionA(section, block.data(), path.c_str()) != FALSE;
}

}  // namespace

std::string LocalLogPath() { return ui::ProgramFolder() + "LocalLog.ini"; }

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

void CreateLocalLog() {
  if (CreateLocalLogAt(LocalLogPath()) == TLocalLogCreate::Failed)
    ui::MessageBoxById("IDM_M77", "IDM_TITLE_ERROR", MB_ICONERROR, "LocalLog.ini cannot be created.", "Error");
}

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
    Trim(path, entries, n);
    n = kLocalLogKept;
  }
  ini.WriteString(totals, kTotalKey, std::to_string(n));
  return true;
}

void AppendLocalLog(std::string text, int kind) { AppendLocalLogAt(LocalLogPath(), text, kind); }
