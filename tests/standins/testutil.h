// Small helpers of the stand-in tests.
#pragma once

#include <windows.h>

#include <string>

namespace testutil {

// The folder of the running executable, with a trailing backslash.
std::wstring ExeFolder();

// UTF-8 to the active ANSI code page, as the library hands texts out.
std::string Ansi(const std::string& utf8);

// Looks up an export and casts it to the given function type.
template <class F>
F Export(HMODULE module, LPCSTR nameOrOrdinal) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, nameOrOrdinal)));
}

}  // namespace testutil
