// Small helpers of the stand-in tests.
#pragma once

#include <windows.h>

#include <string>

namespace testutil {

// The folder of the running executable, with a trailing backslash.
std::wstring ExeFolder();

// A fresh folder under the temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }  // with a trailing backslash

private:
    std::wstring path_;
};

bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string* bytes);
void RemoveTree(const std::wstring& folder);

// UTF-8 to the active ANSI code page, as the library hands texts out.
std::string Ansi(const std::string& utf8);

// Looks up an export and casts it to the given function type.
template <class F>
F Export(HMODULE module, LPCSTR nameOrOrdinal) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, nameOrOrdinal)));
}

}  // namespace testutil
