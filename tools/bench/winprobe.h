// What the benchmark's window probes share: their clock, the line that tells
// the benchmark where a window's client area is on the screen, and the marks
// it reads their counters by.
#pragma once
#include <windows.h>

#include <cstdio>
#include <vector>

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

// "mark WHAT t_ms=T COUNTS...", then waits for a line on the input, so that
// the players still run while the benchmark reads their processor times.
inline void Mark(const char* what, const std::vector<int>& counts) {
    std::printf("mark %s t_ms=%.1f", what, Now());
    for (int c : counts) std::printf(" %d", c);
    std::printf("\n");
    std::fflush(stdout);
    char line[16];
    (void)std::fgets(line, sizeof line, stdin);
}

}  // namespace benchmark
