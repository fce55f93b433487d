// The benchmark's close look at one window (scripts/bench-cutanswers.sh):
// asks it every EVERY_MS for SECONDS whether it answers (WM_NULL), prints
// each look that took SLOW_MS or more as it happens, so that the benchmark
// can set it beside what else happened at that moment, and at the end how
// the looks were spread.
//
//   answertrace CLASS SECONDS EVERY_MS SLOW_MS
//       Waits (at most a minute) for a top-level window of CLASS, then
//       prints "slow ms=TOOK own_ms=OWN" for each slow look, where OWN is
//       what the same look at an idle window of its own thread took right
//       after (a machine that stalled both), and last "looks N p50=.. p99=..
//       max=.. over50=.. over100=.. over200=..".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/bench/winprobe.h"

namespace {

using benchmark::Now;

LRESULT CALLBACK IdleProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// An idle window on a thread of its own: what a look costs when the window
// itself is not busy.
HWND g_idle = nullptr;

DWORD WINAPI IdleThread(LPVOID ready) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = IdleProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AnswerTraceIdle";
    RegisterClassW(&wc);
    g_idle = CreateWindowW(L"AnswerTraceIdle", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetEvent(static_cast<HANDLE>(ready));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

double Look(HWND h) {
    const double t0 = Now();
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r)) return -1;
    return Now() - t0;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: answertrace CLASS SECONDS EVERY_MS SLOW_MS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]), every = std::atof(argv[3]), slow = std::atof(argv[4]);
    HWND target = nullptr;
    for (int i = 0; i < 600 && !target; ++i) {
        target = FindWindowA(argv[1], nullptr);
        if (!target) Sleep(100);
    }
    if (!target) {
        std::fprintf(stderr, "answertrace: no window of class %s\n", argv[1]);
        return 1;
    }
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE idle = CreateThread(nullptr, 0, IdleThread, ready, 0, nullptr);
    WaitForSingleObject(ready, INFINITE);
    std::vector<double> looks;
    const double end = Now() + seconds * 1000;
    while (Now() < end && IsWindow(target)) {
        const double took = Look(target);
        if (took < 0) {
            std::printf("slow ms=5000 own_ms=-1 unanswered\n");
            std::fflush(stdout);
            looks.push_back(5000);
            continue;
        }
        looks.push_back(took);
        if (took >= slow) {
            std::printf("slow ms=%.1f own_ms=%.1f\n", took, Look(g_idle));
            std::fflush(stdout);
        }
        const double rest = every - took;
        if (rest > 0) Sleep(DWORD(rest));
    }
    auto over = [&](double ms) { return std::count_if(looks.begin(), looks.end(), [&](double x) { return x >= ms; }); };
    std::printf("looks %zu p50=%.1f p99=%.1f max=%.1f over50=%ld over100=%ld over200=%ld\n", looks.size(),
                Percentile(looks, 0.5), Percentile(looks, 0.99), looks.empty() ? 0.0 : *std::max_element(looks.begin(), looks.end()),
                long(over(50)), long(over(100)), long(over(200)));
    std::fflush(stdout);
    PostThreadMessageW(GetThreadId(idle), WM_QUIT, 0, 0);
    WaitForSingleObject(idle, 5000);
    CloseHandle(idle);
    CloseHandle(ready);
    return 0;
}
