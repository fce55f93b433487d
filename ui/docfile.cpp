#include "ui/docfile.h"

#include <cstdio>

namespace ui {

namespace {

bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

enum class ReadResult { kOk, kMissing, kFailed };

// Reads a whole file, sharing it with every other opener (a writer may
// replace it meanwhile).
ReadResult ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadResult::kMissing : ReadResult::kFailed;
  }
  char buf[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &n, nullptr) != 0) && n > 0) bytes.append(buf, n);
  CloseHandle(h);
  return ok ? ReadResult::kOk : ReadResult::kFailed;
}

// A book that does not read or parse may be caught half-written by another
// program: it is read again for a while before it counts as broken.
constexpr int kReadTries = 20;
constexpr DWORD kReadPauseMs = 25;

// What a save leaves beside the file until the new one is in place: the new
// bytes, and while the file is overwritten in place, the old ones.
std::string NewCopyOf(const std::string& path) { return path + ".new"; }
std::string OldCopyOf(const std::string& path) { return path + ".old"; }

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
  if (ReadWhole(target, old) != ReadResult::kOk || !WriteFlushed(oldCopy, old, CREATE_ALWAYS)) {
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
  static const struct {
    const char* name;
    UINT cp;
  } kPages[] = {{"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},      {"GB2312", 936},     {"GBK", 936},    {"CP936", 936},
                {"GB18030", 54936}, {"BIG5", 950},          {"SHIFT_JIS", 932},  {"EUC-KR", 949}, {"ISO-8859-1", 28591},
                {"LATIN1", 28591},  {"WINDOWS-1252", 1252}, {"US-ASCII", 20127}, {"UTF-16", 1200}};
  if (encoding.empty()) return CP_UTF8;  // what XML assumes without a declaration
  for (const auto& p : kPages)
    if (SameName(encoding, p.name)) return p.cp;
  return 0;
}

std::string EncodeDocumentText(const std::wstring& text, UINT cp) {
  if (cp == 1200) {
    std::string out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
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

bool ReadDocumentFile(const std::string& path, const std::function<bool(const std::string&, std::string*)>& parse,
                      std::string* error) {
  std::string bytes;
  for (int i = 0; i < kReadTries; ++i) {
    if (i > 0) Sleep(kReadPauseMs);
    const ReadResult r = ReadWhole(path, bytes);
    if (r == ReadResult::kMissing) {
      *error = "cannot open " + path;
      return false;
    }
    if (r == ReadResult::kFailed) {
      *error = "cannot read " + path;
      continue;
    }
    std::string why;
    if (parse(bytes, &why)) return true;
    *error = path + ": " + why;
  }
  // Still broken: a save that stopped half-way (a crash, a lost disk) left
  // the complete new bytes or the old ones beside it. The newest whole copy
  // is taken; saving writes the file itself again.
  for (const std::string& copy : {NewCopyOf(path), OldCopyOf(path)}) {
    std::string ignored;
    if (ReadWhole(copy, bytes) == ReadResult::kOk && parse(bytes, &ignored)) return true;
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

}  // namespace ui
