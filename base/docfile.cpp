#include "base/docfile.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace base {

namespace {

bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

enum class ReadResult { kOk, kMissing, kFailed };

// The size and the time of the last write of a file, which a writer changes.
struct FileStamp {
  uint64_t size = 0;
  uint64_t written = 0;
  bool operator==(const FileStamp& o) const { return size == o.size && written == o.written; }
};

FileStamp StampFrom(DWORD sizeHigh, DWORD sizeLow, const FILETIME& t) {
  return {static_cast<uint64_t>(sizeHigh) << 32 | sizeLow,
          static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime};
}

bool StampOf(const std::string& path, FileStamp& out) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
  out = StampFrom(a.nFileSizeHigh, a.nFileSizeLow, a.ftLastWriteTime);
  return true;
}

// Reads a whole file, sharing it with every other opener (a writer may
// replace it meanwhile); *stamp is the file's as it was opened.
ReadResult ReadWhole(const std::string& path, std::string& bytes, FileStamp* stamp) {
  bytes.clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing : ReadResult::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  if (stamp && known) *stamp = StampFrom(info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
  // Read straight into room of the file's size, one more byte telling the
  // end; a file that grows meanwhile has its room grown by half. A large
  // book read in small steps copied itself over and over into fresh memory.
  const uint64_t size = known ? (static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) : 0;
  bytes.resize(size > 0 && size < (uint64_t(1) << 31) ? static_cast<size_t>(size) + 1 : size_t(1) << 16);
  size_t filled = 0;
  bool ok = true;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2);
    const size_t want = bytes.size() - filled;
    DWORD n = 0;
    ok = ReadFile(h, &bytes[filled], want < 0x40000000 ? static_cast<DWORD>(want) : 0x40000000, &n, nullptr) != 0;
    if (!ok || n == 0) break;
    filled += n;
  }
  const DWORD e = GetLastError();
  bytes.resize(filled);
  CloseHandle(h);
  SetLastError(e);
  return ok ? ReadResult::kOk : ReadResult::kFailed;
}

// The name a broken file's bytes are kept under: one name per content, so
// that reading the same broken file again and again (the alarm centre reads
// it for each new recorder) keeps it once, not once per read.
std::string KeptName(const std::string& path, const std::string& bytes, int n) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  std::string hex(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) hex[static_cast<size_t>(i)] = "0123456789abcdef"[h & 15];
  return path + ".broken-" + hex + (n ? "-" + std::to_string(n) : std::string());
}

bool SameBytes(const std::string& path, const std::string& bytes) {
  std::string there;
  return ReadWhole(path, there, nullptr) == ReadResult::kOk && there == bytes;
}

// The name under which these bytes are kept already; empty when none is.
std::string FindKept(const std::string& path, const std::string& bytes) {
  for (int n = 0; n < 1000; ++n) {
    const std::string name = KeptName(path, bytes, n);
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) return std::string();
    if (SameBytes(name, bytes)) return name;
  }
  return std::string();
}

bool WriteFlushed(const std::string& path, const std::string& bytes, DWORD creation);

// Keeps a broken file's bytes beside it under a name of their own, never
// over another file; the copy an earlier read kept of the same bytes serves.
bool KeepBroken(const std::string& path, const std::string& bytes, std::string& kept) {
  // Written whole under a name of this thread's before it takes its own, so
  // that no reader ever finds a kept copy half written.
  const std::string temp = path + ".keeping-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetCurrentThreadId());
  bool written = false, ok = false;
  for (int n = 0; n < 1000 && !ok; ++n) {
    kept = KeptName(path, bytes, n);
    if (GetFileAttributesA(kept.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (!written && !(written = WriteFlushed(temp, bytes, CREATE_ALWAYS))) break;
      if (MoveFileExA(temp.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) {
        written = false;
        ok = true;
        break;
      }
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) break;
      // Another reader took the name a moment before.
    }
    ok = SameBytes(kept, bytes);
  }
  if (written) DeleteFileA(temp.c_str());
  if (!ok) kept.clear();
  return ok;
}

// A book that cannot be opened, or that changes while it is read, may be in
// the hands of another program: it is read again for a while.
constexpr int kReadTries = 20;
constexpr DWORD kReadPauseMs = 25;

// What a save leaves beside the file until the new one is in place: the new
// bytes, and while the file is overwritten in place, the old ones.
std::string NewCopyOf(const std::string& path) { return path + ".new"; }
std::string OldCopyOf(const std::string& path) { return path + ".old"; }

// A file, as it was read (`read`), whose bytes are kept as broken beside a
// whole copy: a read before found it broken for good.
bool KnownBroken(const std::string& path, const FileStamp& read) {
  auto exists = [](const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; };
  if (!exists(NewCopyOf(path)) && !exists(OldCopyOf(path))) return false;
  std::string bytes;
  FileStamp now;
  return ReadWhole(path, bytes, &now) == ReadResult::kOk && now == read && !FindKept(path, bytes).empty();
}

// Another program reading the file (the alarm centre, the clock setter, a
// viewer) holds it open for a moment, and while it does the file cannot be
// replaced: wine refuses that for any open handle, Windows for one opened
// without delete sharing. The replace is tried again for a while; a reader
// that stays longer gets the bytes written into the file itself, so a change
// is never lost to a reader.
constexpr int kReplaceTries = 50;
constexpr DWORD kReplacePauseMs = 10;

// Writes the bytes, over the whole file, and has them on the disk before it
// returns.
bool WriteFlushed(const std::string& path, const std::string& bytes, DWORD creation) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.size() <= MAXDWORD &&
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && SetEndOfFile(h) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  return ok;
}

// The file itself is overwritten only while a whole copy of its old bytes
// stands beside it; a write that fails puts the old bytes back.
bool WriteInPlace(const std::string& target, const std::string& bytes) {
  std::string old;
  const std::string oldCopy = OldCopyOf(target);
  if (ReadWhole(target, old, nullptr) != ReadResult::kOk || !WriteFlushed(oldCopy, old, CREATE_ALWAYS)) {
    DeleteFileA(oldCopy.c_str());
    return false;
  }
  if (!WriteFlushed(target, bytes, OPEN_EXISTING)) {
    // The copy stays when even the old bytes cannot go back.
    if (WriteFlushed(target, old, OPEN_EXISTING)) DeleteFileA(oldCopy.c_str());
    return false;
  }
  DeleteFileA(oldCopy.c_str());
  return true;
}

// Puts the written temp file in the target's place.
bool ReplaceWith(const std::string& temp, const std::string& target, const std::string& bytes) {
  for (int i = 0; i < kReplaceTries; ++i) {
    if (MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD e = GetLastError();
    if (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) return false;
    Sleep(kReplacePauseMs);
  }
  if (!WriteInPlace(target, bytes)) return false;
  DeleteFileA(temp.c_str());
  return true;
}

}  // namespace

UINT DocumentCodePage(const std::string& encoding) {
  // The names and aliases documents are declared with; a name of the form
  // windows-N, cpN, ibmN or x-cpN names code page N itself.
  static const struct {
    const char* name;
    UINT cp;
  } kPages[] = {
      {"UTF-8", CP_UTF8},          {"UTF8", CP_UTF8},          {"UTF-16", 1200},           {"UTF-16LE", 1200},
      {"UCS-2", 1200},             {"ISO-10646-UCS-2", 1200},  {"UNICODE", 1200},          {"UTF-16BE", 1201},
      {"UNICODEFFFE", 1201},       {"US-ASCII", 20127},        {"ASCII", 20127},           {"ANSI_X3.4-1968", 20127},
      {"ISO-8859-1", 28591},       {"ISO_8859-1", 28591},      {"ISO8859-1", 28591},       {"LATIN1", 28591},
      {"L1", 28591},               {"ISO-8859-2", 28592},      {"ISO_8859-2", 28592},      {"LATIN2", 28592},
      {"ISO-8859-3", 28593},       {"ISO-8859-4", 28594},      {"ISO-8859-5", 28595},      {"ISO_8859-5", 28595},
      {"CYRILLIC", 28595},         {"ISO-8859-6", 28596},      {"ISO-8859-7", 28597},      {"GREEK", 28597},
      {"ISO-8859-8", 28598},       {"ISO-8859-9", 28599},      {"LATIN5", 28599},          {"ISO-8859-13", 28603},
      {"ISO-8859-15", 28605},      {"ISO_8859-15", 28605},     {"LATIN-9", 28605},         {"LATIN9", 28605},
      {"KOI8-R", 20866},           {"KOI8-U", 21866},          {"TIS-620", 874},           {"GB2312", 936},
      {"GBK", 936},                {"X-GBK", 936},             {"EUC-CN", 936},            {"CSGB2312", 936},
      {"GB18030", 54936},          {"BIG5", 950},              {"BIG-5", 950},             {"CN-BIG5", 950},
      {"SHIFT_JIS", 932},          {"SHIFT-JIS", 932},         {"SJIS", 932},              {"MS_KANJI", 932},
      {"WINDOWS-31J", 932},        {"EUC-JP", 20932},          {"EUC-KR", 949},            {"KS_C_5601-1987", 949},
      {"MACINTOSH", 10000},
  };
  if (encoding.empty()) return CP_UTF8;  // what XML assumes without a declaration
  UINT cp = 0;
  for (const auto& p : kPages)
    if (SameName(encoding, p.name)) cp = p.cp;
  if (!cp) {
    for (const char* prefix : {"WINDOWS-", "CP", "IBM", "X-CP"}) {
      const size_t n = lstrlenA(prefix);
      if (encoding.size() <= n || encoding.size() > n + 5 || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE,
                                                                          encoding.c_str(), static_cast<int>(n), prefix,
                                                                          static_cast<int>(n)) != CSTR_EQUAL)
        continue;
      UINT number = 0;
      for (size_t i = n; i < encoding.size(); ++i) {
        if (encoding[i] < '0' || encoding[i] > '9') {
          number = 0;
          break;
        }
        number = number * 10 + static_cast<UINT>(encoding[i] - '0');
      }
      cp = number;
      break;
    }
  }
  // UTF-16 is turned here; every other page the platform must know.
  if (cp == 1200 || cp == 1201) return cp;
  return cp && IsValidCodePage(cp) ? cp : 0;
}

std::string EncodeDocumentText(const std::wstring& text, UINT cp) {
  if (cp == 1200 || cp == 1201) {
    std::string out(cp == 1201 ? "\xFE\xFF" : "\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    if (cp == 1201)
      for (size_t i = 2; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
  }
  auto convert = [cp](const wchar_t* w, int n, BOOL* lossy) {
    BOOL* flag = (cp == CP_UTF8 || cp == 54936) ? nullptr : lossy;
    DWORD flags = flag ? WC_NO_BEST_FIT_CHARS : 0;
    int len = WideCharToMultiByte(cp, flags, w, n, nullptr, 0, nullptr, flag);
    std::string out(static_cast<size_t>(len), '\0');
    if (len) WideCharToMultiByte(cp, flags, w, n, &out[0], len, nullptr, flag);
    return out;
  };
  BOOL lossy = FALSE;
  std::string all = convert(text.data(), static_cast<int>(text.size()), &lossy);
  if (!lossy) return all;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    BOOL one = FALSE;
    std::string chunk = convert(&text[i], static_cast<int>(n), &one);
    if (one) {
      unsigned code = n == 2 ? 0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u) : text[i];
      char ref[16];
      snprintf(ref, sizeof ref, "&#x%X;", code);
      chunk = ref;
    }
    out += chunk;
    i += n - 1;
  }
  return out;
}

bool ReadDocumentFile(const std::string& path, const std::function<bool(std::string&, std::string*)>& parse,
                      std::string* error, DocumentRescue* rescue) {
  std::string bytes;
  for (int i = 0;; ++i) {
    if (i > 0) Sleep(kReadPauseMs);
    FileStamp read;
    const ReadResult r = ReadWhole(path, bytes, &read);
    if (r == ReadResult::kMissing) {
      *error = "cannot open " + path;
      return false;
    }
    if (r == ReadResult::kFailed) {
      *error = "cannot read " + path;
      // Held or being replaced by another program: that passes.
      const DWORD e = GetLastError();
      if ((e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED || e == ERROR_LOCK_VIOLATION) &&
          i + 1 < kReadTries)
        continue;
      return false;
    }
    std::string why;
    if (parse(bytes, &why)) return true;
    *error = path + ": " + why;
    // Another program still writing the file changes it within a moment: it
    // is read again once it changed. A file that stays as it was read for
    // that long is broken, and reading it again would change nothing; nor is
    // it waited for again once its bytes are kept as broken.
    if (i + 1 >= kReadTries || KnownBroken(path, read)) break;
    bool changed = false;
    for (int look = 0; look < kReadTries && !changed; ++look) {
      Sleep(kReadPauseMs);
      FileStamp now;
      changed = StampOf(path, now) && !(now == read);
    }
    if (!changed) break;
  }
  // Still broken: a save that stopped half-way (a crash, a lost disk) may
  // have left the complete new bytes or the old ones beside it. The newest
  // whole copy is offered, but only once the broken file's own bytes are kept
  // under a name of their own: a save of the copy replaces the file, and what
  // the operator added by hand to it must stay at hand.
  for (const std::string& copy : {NewCopyOf(path), OldCopyOf(path)}) {
    std::string copied, ignored;
    if (ReadWhole(copy, copied, nullptr) != ReadResult::kOk || !parse(copied, &ignored)) continue;
    std::string kept;
    if (ReadWhole(path, bytes, nullptr) != ReadResult::kOk || !KeepBroken(path, bytes, kept)) {
      *error += "; the copy " + copy + " was not taken, since the file itself could not be kept aside";
      return false;
    }
    if (rescue) *rescue = {*error, kept, copy};
    return true;
  }
  return false;
}

bool WriteDocumentFile(const std::string& path, const std::string& bytes) {
  const std::string temp = NewCopyOf(path);
  if (!WriteFlushed(temp, bytes, CREATE_ALWAYS) || !ReplaceWith(temp, path, bytes)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace base
