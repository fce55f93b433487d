// What the benchmark's window probes share: their clock, and the line that
// tells the benchmark where a window's client area is on the screen.
#pragma once
#include <windows.h>

#include <cstdio>

namespace benchmark {

// Milliseconds on the performance counter.
inline double Now() {
    static const LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(freq.QuadPart);
}

// "window X Y WIDTH HEIGHT" of hwnd's client area, in screen pixels.
inline void PrintClientRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT at{0, 0};
    ClientToScreen(hwnd, &at);
    std::printf("window %ld %ld %ld %ld\n", long(at.x), long(at.y), long(r.right), long(r.bottom));
}

}  // namespace benchmark
