// A second program that uses the language library, for the notice test:
// loads the library given on the command line, opens its section, shows a
// window and waits for the language-changed notice. Prints "ready" when set
// up and "changed <text of IDS_SUNDAY>" after the notice. Exit 0 after the
// notice, 2 when none came within 20 s, 1 when it could not start.
#include <windows.h>

#include <cstdio>

#include "outside/language/language.h"
#include "tests/standins/testutil.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    HMODULE lib = LoadLibraryA(argv[1]);
    if (!lib) return 1;
    auto open = testutil::Export<OpenStringsFn>(lib, reinterpret_cast<LPCSTR>(1));
    auto get = testutil::Export<GetStringFn>(lib, reinterpret_cast<LPCSTR>(2));
    if (!open || !get || !open("Korvex")) return 1;

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KxLanguageClient";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(0, wc.lpszClassName, L"language client", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60,
                                nullptr, nullptr, wc.hInstance, nullptr);
    if (!main) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    DWORD start = GetTickCount();
    bool changed = false;
    while (!changed && GetTickCount() - start < 20000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_LANGUAGE_CHANGED && m.hwnd == main) changed = true;
            DispatchMessageW(&m);
        }
    }
    if (!changed) return 2;
    open("Korvex");
    std::printf("changed %s\n", get("IDS_SUNDAY"));
    std::fflush(stdout);
    DestroyWindow(main);
    FreeLibrary(lib);
    return 0;
}
