/*
 * Locates xvidcore.dll, resolves its two functions and publishes them as a pair under g_lock.
 * Success is remembered and later calls get the same pointer, whose contents no longer change.
 * Failure is not remembered, so the next call searches again.
 */
#include "media/common/xvidlib.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace media {
namespace {

std::wstring OwnFolder() {
    HMODULE self = nullptr;
    // The address of a function in this module identifies the DLL that holds this code rather than
    // the executable. The reference count stays unchanged, so no FreeLibrary is due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnFolder), &self)) {
        return std::wstring();
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(self, &path[0], DWORD(path.size()));
        if (n == 0) return std::wstring();
        // A truncated path returns the full buffer size, so only a smaller count is complete;
        // otherwise the buffer doubles, 260 to 520 and on.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HMODULE OpenXvid() {
    std::wstring folder = OwnFolder();
    if (!folder.empty()) {
        HMODULE m = LoadLibraryW((folder + L"xvidcore.dll").c_str());
        if (m) return m;
    }
    return LoadLibraryW(L"xvidcore.dll");
}

std::mutex g_lock;
XvidLibrary g_library;
bool g_loaded = false;

}  // namespace

const XvidLibrary* LoadXvid() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_loaded) return &g_library;
    // Kept loaded for the life of the process: decoders may outlive any
    // caller's notion of "done", and unloading from DllMain is unsafe.
    HMODULE m = OpenXvid();
    if (!m) return nullptr;
    XvidLibrary lib;
    lib.global = reinterpret_cast<XvidFn>(reinterpret_cast<void*>(GetProcAddress(m, "xvid_global")));
    lib.decore = reinterpret_cast<XvidFn>(reinterpret_cast<void*>(GetProcAddress(m, "xvid_decore")));
    if (!lib.global || !lib.decore) {
        // Balances the load, since a later call will open the library again.
        FreeLibrary(m);
        return nullptr;
    }
    g_library = lib;
    g_loaded = true;
    return &g_library;
}

}  // namespace media
