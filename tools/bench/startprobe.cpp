// Korvex as the operator starts it (scripts/bench-hostbook.sh): starts
// PROGRAM from its folder and times it to its main window shown and
// answering, then asks that window every 5 ms how long it is held (WM_NULL,
// a message round-trip to its thread) while the benchmark connects and
// disconnects live windows.
//
//   startprobe PROGRAM CLASS
//       prints "shown ms=T" once a visible top-level window of CLASS of the
//       started process answers; then reads lines: "begin" starts a span,
//       "end" prints "held ms=LONGEST looks=N" of the looks since "begin";
//       an empty line or the end of the input ends the program it started.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tools/bench/winprobe.h"

namespace {

using benchmark::Now;

struct Find {
    DWORD pid;
    const char* cls;
    HWND found;
};

BOOL CALLBACK Visit(HWND h, LPARAM p) {
    auto* f = reinterpret_cast<Find*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (pid == f->pid && IsWindowVisible(h) && std::strcmp(cls, f->cls) == 0) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds a WM_NULL round-trip took; -1 when it was not answered in 10 s.
double Look(HWND h) {
    const double t0 = Now();
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r)) return -1;
    return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: startprobe PROGRAM CLASS\n");
        return 2;
    }
    std::string folder = argv[1];
    folder = folder.substr(0, folder.find_last_of("\\/") + 1);
    std::string command = "\"" + std::string(argv[1]) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double t0 = Now();
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        std::fprintf(stderr, "startprobe: cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    Find f{pi.dwProcessId, argv[2], nullptr};
    while (Now() - t0 < 300000) {
        f.found = nullptr;
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&f));
        if (f.found && Look(f.found) >= 0) break;
        f.found = nullptr;
        if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) break;
    }
    int status = 0;
    if (!f.found) {
        std::fprintf(stderr, "startprobe: no answering window of class %s\n", argv[2]);
        status = 1;
    } else {
        std::printf("shown ms=%.0f\n", Now() - t0);
        std::fflush(stdout);
        std::mutex lock;
        double longest = 0;
        int looks = 0;
        std::atomic<bool> asking{true};
        std::thread asker([&] {
            while (asking) {
                double took = Look(f.found);
                if (took < 0) took = 10000;
                {
                    std::lock_guard<std::mutex> g(lock);
                    longest = std::max(longest, took);
                    ++looks;
                }
                Sleep(5);
            }
        });
        char line[64];
        while (std::fgets(line, sizeof line, stdin) && line[0] != '\n') {
            std::lock_guard<std::mutex> g(lock);
            if (std::strncmp(line, "begin", 5) == 0) {
                longest = 0;
                looks = 0;
            } else if (std::strncmp(line, "end", 3) == 0) {
                std::printf("held ms=%.1f looks=%d\n", longest, looks);
                std::fflush(stdout);
            }
        }
        asking = false;
        asker.join();
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return status;
}
