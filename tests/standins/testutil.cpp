/*
 * Finds the executable's folder and converts text between encodings for the tests.
 */
#include "tests/standins/testutil.h"

namespace testutil {

std::wstring ExeFolder() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
    // The returned length excludes the terminator, so this drops the unused tail.
    path.resize(n);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::string Ansi(const std::string& utf8) {
    // Passing explicit lengths keeps a terminator out of both size queries and the result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &w[0], n);
    int m = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string a(size_t(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), &a[0], m, nullptr, nullptr);
    return a;
}

}  // namespace testutil
