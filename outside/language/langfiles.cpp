/*
 * Finds, reads and writes the string files and the language setting beside the DLL, and converts
 * between UTF-8, UTF-16 and the ANSI code page. Paths start from LibraryFolder; ReadWholeFile
 * brings in raw bytes, strtable parses them, and TextOr picks the dialog's texts out of the
 * result. LoadLanguageFile has to take those UTF-16 texts before it turns the table into ANSI in
 * place. Nothing is cached here, so a repeated load reads the disk again.
 */
#include "outside/language/langfiles.h"

#include <algorithm>

namespace language {
namespace {

// A string file is a few hundred kilobytes at most; anything far larger is
// not one of ours.
constexpr DWORD kMaxFileBytes = 8u << 20;

// Closes the handle on every return path; copying is barred because two owners would close the
// same handle twice.
struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// Fails on a file over 8 MiB, which also keeps the size within a DWORD for ReadFile. An empty file
// succeeds with empty text, without a read. `out` may already be changed when the result is false.
bool ReadWholeFile(const std::wstring& path, std::string* out) {
    FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.h, &size) || size.QuadPart < 0 || size.QuadPart > kMaxFileBytes) return false;
    out->assign(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    if (!out->empty() && !ReadFile(f.h, &(*out)[0], DWORD(out->size()), &got, nullptr)) return false;
    // The file may have shrunk since its size was taken; this drops the zero bytes that were not
    // filled.
    out->resize(got);
    return true;
}

// `t` must still hold UTF-8 here. An entry that is present but empty counts as missing.
std::wstring TextOr(const strtable::Table& t, const char* id, const wchar_t* fallback) {
    const std::string* s = t.Find("Language", id);
    return (s && !s->empty()) ? Utf8ToWide(*s) : std::wstring(fallback);
}

}  // namespace

std::wstring Utf8ToWide(const std::string& s) {
    if (s.empty()) return std::wstring();
    // The first call only measures. The explicit length keeps a terminating null out of the count,
    // so the two bytes C3 A9 give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

std::string WideToUtf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// Goes through UTF-16, the form Windows converts code pages from and to; a character the ANSI code
// page lacks is replaced by a substitute.
std::string Utf8ToAnsi(const std::string& s) {
    std::wstring w = Utf8ToWide(s);
    if (w.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string a(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), &a[0], n, nullptr, nullptr);
    return a;
}

std::wstring LibraryFolder() {
    HMODULE self = nullptr;
    // Looks the module up by an address inside it, which gives the DLL and not the program that
    // loaded it. The reference count is untouched, so no FreeLibrary is due.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryFolder), &self);
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(self, &path[0], DWORD(path.size()));
    // A result equal to the buffer size means the path was cut off.
    if (n == 0 || n >= path.size()) return std::wstring();
    path.resize(n);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring LanguagesFolder() { return LibraryFolder() + L"Languages\\"; }

std::wstring SettingsPath() { return LibraryFolder() + L"language.ini"; }

bool FileWriteTime(const std::wstring& path, FILETIME* time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *time = data.ftLastWriteTime;
    return true;
}

std::vector<std::wstring> ListLanguages() {
    std::vector<std::wstring> stems;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((LanguagesFolder() + L"*.lng").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return stems;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::wstring file = found.cFileName;
        size_t dot = file.rfind(L'.');
        // The pattern also matches longer extensions such as ".lngx" on some systems.
        if (dot == std::wstring::npos || _wcsicmp(file.c_str() + dot, L".lng") != 0) continue;
        stems.push_back(file.substr(0, dot));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(stems.begin(), stems.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    return stems;
}

// A usable stem is returned without checking that its file exists; CurrentLanguage deals with
// that.
std::wstring ReadCurrentLanguage() {
    std::string text;
    if (!ReadWholeFile(SettingsPath(), &text)) return kDefaultLanguage;
    strtable::Table t = strtable::Table::Parse(text);
    const std::string* current = t.Find("Language", "Current");
    std::wstring stem = current ? Utf8ToWide(*current) : std::wstring();
    // The setting names a file in the Languages folder and nothing else.
    if (stem.empty() || stem.find_first_of(L"\\/:") != std::wstring::npos || stem == L"." || stem == L"..")
        return kDefaultLanguage;
    return stem;
}

bool WriteCurrentLanguage(const std::wstring& stem, bool* diskFull) {
    if (diskFull) *diskFull = false;
    std::string text = "; Written by the language dialog.\r\n[Language]\r\nCurrent=" + WideToUtf8(stem) + "\r\n";
    std::wstring path = SettingsPath();
    std::wstring temp = path + L".new";
    bool written = false;
    {
        // Opened without sharing, so the handle must close at the end of this block before
        // MoveFileExW can rename the file.
        FileHandle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        if (f.h == INVALID_HANDLE_VALUE) return false;
        DWORD put = 0;
        const BOOL ok = WriteFile(f.h, text.data(), DWORD(text.size()), &put, nullptr);
        // A short write reports success and sets no error, so disk-full is assumed for it; for a
        // real failure the code is fetched before another call can change it.
        const DWORD error = ok ? ERROR_DISK_FULL : GetLastError();
        written = ok && put == text.size();
        // A write the system took only part of ran out of room as well.
        if (!written && diskFull) *diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    }
    // Readers in other programs see either the old or the new file, never half of one.
    if (!written || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

std::unique_ptr<LanguageFile> LoadLanguageFile(const std::wstring& stem) {
    std::wstring path = LanguagesFolder() + stem + L".lng";
    auto file = std::make_unique<LanguageFile>();
    // Taken before the read: if the file changes in between, the older time is recorded, and
    // LanguageByStem sees a mismatch next time and loads it again.
    if (!FileWriteTime(path, &file->written)) return nullptr;
    std::string text;
    if (!ReadWholeFile(path, &text)) return nullptr;
    file->stem = stem;
    file->ansi = strtable::Table::Parse(text);
    file->name = TextOr(file->ansi, "Name", stem.c_str());
    file->title = TextOr(file->ansi, "DialogTitle", L"Language");
    file->prompt = TextOr(file->ansi, "DialogPrompt", L"Choose the language of the programs:");
    file->ok = TextOr(file->ansi, "DialogOK", L"OK");
    file->cancel = TextOr(file->ansi, "DialogCancel", L"Cancel");
    file->notSaved = TextOr(file->ansi, "DialogNotSaved", L"The language setting could not be saved beside language.dll.");
    file->diskFull = TextOr(file->ansi, "DialogDiskFull",
                            L"The language setting could not be saved beside language.dll: the disk is full.");
    // Comes last because TextOr decodes UTF-8; a lone E9 byte from an ANSI table would no longer
    // decode.
    file->ansi.ForEachText([](std::string& s) { s = Utf8ToAnsi(s); });
    return file;
}

}  // namespace language
