// Where the string files and the language setting live, and how they are read.
// Everything sits beside the DLL: the folder "Languages" with one
// "<language>.lng" per language, and "language.ini" naming the current one.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/portable/strtable.h"

namespace language {

constexpr wchar_t kDefaultLanguage[] = L"English";

// One string file as loaded: its texts in the active ANSI code page, and the
// names the setting dialog shows in UTF-16.
struct LanguageFile {
    std::wstring stem;      // file name without ".lng": the key in language.ini
    FILETIME written{};     // the file's time when it was read
    strtable::Table ansi;   // every text converted to the ANSI code page
    std::wstring name;      // [Language] Name, or the stem
    std::wstring title, prompt, ok, cancel;  // the dialog's own texts
    std::wstring notSaved, diskFull;          // when the choice cannot be written
};

std::wstring LibraryFolder();  // with a trailing backslash
std::wstring LanguagesFolder();
std::wstring SettingsPath();

// The stems of every string file, sorted.
std::vector<std::wstring> ListLanguages();

// The language named in language.ini, or the default.
std::wstring ReadCurrentLanguage();
bool WriteCurrentLanguage(const std::wstring& stem, bool* diskFull = nullptr);

// Reads and converts one string file; null when it is missing, unreadable or
// larger than the library accepts.
std::unique_ptr<LanguageFile> LoadLanguageFile(const std::wstring& stem);

// The last-write time of a file, or false when it does not exist.
bool FileWriteTime(const std::wstring& path, FILETIME* time);

std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);
std::string Utf8ToAnsi(const std::string& s);

}  // namespace language
