// The benchmark's probe of a running Korvex under wine: where its wall
// windows are on the screen and how many pictures each has shown. Run by
// tools/bench/benchlive.py, which measures the processor time around the
// marks printed here and reads the screen itself.
//
//   wallprobe COUNT WARMUP SECONDS
//       Finds Korvex's main window and waits (at most a minute) until COUNT
//       windows of its wall show pictures; prints "window X Y W H" for each
//       (client area on the screen, in window order), then "mark start" after
//       WARMUP seconds and "mark end" SECONDS later, each with every window's
//       shown-picture counter, and after each waits for a line on its input.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "outside/yarrow/yarrow.h"
#include "tools/bench/winprobe.h"

namespace {

using benchmark::Mark;
using benchmark::Now;
using benchmark::PrintClientRect;

struct Found {
    std::vector<HWND> windows = std::vector<HWND>(9, nullptr);
};

BOOL CALLBACK TakeWallWindow(HWND h, LPARAM lp) {
    wchar_t cls[64];
    if (GetClassNameW(h, cls, 64) && std::wcscmp(cls, L"YarrowVideoWindow") == 0) {
        const LONG_PTR index = GetWindowLongPtrW(h, GWLP_USERDATA);
        auto* f = reinterpret_cast<Found*>(lp);
        if (index >= 0 && index < LONG_PTR(f->windows.size())) f->windows[size_t(index)] = h;
    }
    return TRUE;
}

// The wall windows of another process's main window, in window order.
std::vector<HWND> WallWindows(HWND main) {
    Found found;
    EnumChildWindows(main, TakeWallWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

int Probe(int count, double warmup, double seconds) {
    HWND main = nullptr;
    std::vector<HWND> windows;
    auto pictures = [&](HWND h) { return h ? int(SendMessageW(h, YARROW_WM_QUERY, kCmdPictures, 0)) : -1; };
    auto all_live = [&] {
        windows = WallWindows(main);
        for (int i = 0; i < count; ++i)
            if (pictures(windows[size_t(i)]) <= 0) return false;
        return true;
    };
    const double end = Now() + 60000;
    while (!(main = FindWindowA("TMainForm", nullptr)) || !all_live()) {
        if (Now() > end) {
            std::fprintf(stderr, "liveprobe: %s\n", main ? "not every window shows pictures" : "no Korvex");
            return 2;
        }
        Sleep(100);
    }
    for (int i = 0; i < count; ++i) PrintClientRect(windows[size_t(i)]);
    std::fflush(stdout);
    auto counts = [&] {
        std::vector<int> c;
        for (int i = 0; i < count; ++i) c.push_back(pictures(windows[size_t(i)]));
        return c;
    };
    Sleep(DWORD(warmup * 1000));
    Mark("start", counts());
    Sleep(DWORD(seconds * 1000));
    Mark("end", counts());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wallprobe COUNT WARMUP SECONDS\n");
        return 2;
    }
    return Probe(std::atoi(argv[1]), std::atof(argv[2]), std::atof(argv[3]));
}
