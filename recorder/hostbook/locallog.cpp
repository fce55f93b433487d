#include "recorder/hostbook/locallog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "base/classes.h"
#include "base/outfile.h"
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

// The log's file as its sections, edited in memory and then written whole
// under a name of its own: the platform's profile writer rewrites the whole
// file in place and answers success even when the disk took only part of
// it, which cut off the entries after the point where the disk was full.
// Lines are read as the profile functions read them: names trimmed and
// matched without regard to case, the first section of a name counting.
class LogFile {
 public:
  explicit LogFile(const std::string& bytes) {
    sections_.push_back({});  // the lines before the first section
    size_t at = 0;
    while (at < bytes.size()) {
      size_t nl = bytes.find('\n', at);
      std::string line = bytes.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      at = nl == std::string::npos ? bytes.size() : nl + 1;
      const std::string t = base::Trim(line);
      if (!t.empty() && t[0] == '[') {
        size_t close = t.find(']');
        Section sec;
        sec.name = Lower(base::Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
        sec.header = line;
        sections_.push_back(std::move(sec));
        continue;
      }
      Entry e;
      e.raw = line;
      size_t eq = t.find('=');
      if (!t.empty() && t[0] != ';' && eq != std::string::npos) {
        e.key = Lower(base::Trim(t.substr(0, eq)));
        e.value = base::Trim(t.substr(eq + 1));
        e.isKey = true;
      }
      sections_.back().entries.push_back(std::move(e));
    }
  }

  std::string Get(const char* section, const std::string& key) const {
    const Section* sec = Find(section);
    if (!sec) return "";
    const std::string k = Lower(key);
    for (const Entry& e : sec->entries)
      if (e.isKey && e.key == k) return Unquoted(e.value);
    return "";
  }

  // The section's key lines, by their lower-case names.
  std::vector<std::string> Keys(const char* section) const {
    std::vector<std::string> keys;
    if (const Section* sec = Find(section))
      for (const Entry& e : sec->entries)
        if (e.isKey) keys.push_back(e.key);
    return keys;
  }

  void Set(const char* section, const std::string& key, const std::string& value) {
    Section& sec = Made(section);
    const std::string k = Lower(key);
    for (Entry& e : sec.entries) {
      if (e.isKey && e.key == k) {
        e.value = value;
        e.raw = key + "=" + value;
        return;
      }
    }
    Entry e;
    e.key = k;
    e.value = value;
    e.raw = key + "=" + value;
    e.isKey = true;
    // After the section's last line that is not blank.
    size_t at = sec.entries.size();
    while (at > 0 && base::Trim(sec.entries[at - 1].raw).empty()) --at;
    sec.entries.insert(sec.entries.begin() + static_cast<long>(at), std::move(e));
  }

  // Keeps only the entries `keep` agrees to.
  template <typename Keep>
  void Filter(const char* section, Keep keep) {
    Section* sec = Find(section);
    if (!sec) return;
    sec->entries.erase(std::remove_if(sec->entries.begin(), sec->entries.end(),
                                      [&](const Entry& e) { return e.isKey && !keep(e.key); }),
                       sec->entries.end());
  }

  std::string Bytes() const {
    std::string out;
    for (const Section& sec : sections_) {
      if (&sec != &sections_.front()) out += sec.header + "\r\n";
      for (const Entry& e : sec.entries) out += e.raw + "\r\n";
    }
    return out;
  }

 private:
  struct Entry {
    std::string raw, key, value;
    bool isKey = false;
  };
  struct Section {
    std::string name, header;
    std::vector<Entry> entries;
  };

  static std::string Unquoted(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
  }
  const Section* Find(const char* section) const {
    const std::string n = Lower(section);
    for (size_t i = 1; i < sections_.size(); ++i)
      if (sections_[i].name == n) return &sections_[i];
    return nullptr;
  }
  Section* Find(const char* section) { return const_cast<Section*>(static_cast<const LogFile*>(this)->Find(section)); }
  Section& Made(const char* section) {
    if (Section* sec = Find(section)) return *sec;
    Section sec;
    sec.name = Lower(section);
    sec.header = std::string("[") + section + "]";
    sections_.push_back(std::move(sec));
    return sections_.back();
  }

  std::vector<Section> sections_;
};

// A missing count, or one that is not a decimal number, is 0; so is a
// negative one, which would name keys below log0.
long long ReadCount(const LogFile& log, const char* section) {
  std::string text = base::Trim(log.Get(section, kTotalKey));
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 0;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (*end || errno == ERANGE) return 0;
  return n;
}

// The number a key "log<n>" names, or -1.
long long LogNumber(const std::string& key) {
  if (key.size() < 4 || key.compare(0, 3, "log") != 0 || !std::isdigit(static_cast<unsigned char>(key[3]))) return -1;
  char* end = nullptr;
  errno = 0;
  long long k = std::strtoll(key.c_str() + 3, &end, 10);
  if (*end || errno == ERANGE || (key[3] == '0' && key.size() > 4)) return -1;
  return k;
}

// Keeps the newest kLocalLogKept of the n entries as log0 upwards; a key the
// count names but the file lacks gives an empty entry. The rest of the keys
// the count covers go.
void Trim(LogFile& log, const char* section, long long n) {
  const long long first = n - kLocalLogKept;
  std::vector<std::string> kept(kLocalLogKept);
  std::unordered_map<long long, std::string> values;
  for (const std::string& key : log.Keys(section)) {
    const long long k = LogNumber(key);
    if (k >= first && k < n && !values.count(k)) values[k] = log.Get(section, key);
  }
  for (int j = 0; j < kLocalLogKept; ++j) {
    auto it = values.find(first + j);
    if (it != values.end()) kept[static_cast<size_t>(j)] = it->second;
  }
  log.Filter(section, [&](const std::string& key) {
    const long long k = LogNumber(key);
    return !(k >= kLocalLogKept && k < n);
  });
  for (int j = 0; j < kLocalLogKept; ++j) log.Set(section, KeyName(j), kept[static_cast<size_t>(j)]);
}

bool ReadWhole(const std::string& path, std::string& bytes, bool& missing) {
  missing = false;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    missing = e == ERROR_FILE_NOT_FOUND;
    return missing;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(f, buf, sizeof buf, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buf, got);
  }
  CloseHandle(f);
  return ok;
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

  // A log that cannot be read whole is not written over.
  std::string bytes;
  bool missing = false;
  if (!ReadWhole(path, bytes, missing)) return false;
  LogFile log(bytes);
  long long n = ReadCount(log, totals);
  log.Set(entries, KeyName(n), LocalLogStamp(now) + "/" + line);
  ++n;
  if (n > kLocalLogMax) {
    Trim(log, entries, n);
    n = kLocalLogKept;
  }
  log.Set(totals, kTotalKey, std::to_string(n));
  const std::string out = log.Bytes();
  return base::WriteWholeFile(path, out.data(), out.size());
}

void AppendLocalLog(std::string text, int kind) { AppendLocalLogAt(LocalLogPath(), text, kind); }
