// The soak's sampler under wine (scripts/soak.sh): every EVERY seconds, for
// each running process whose program is one of NAMES, one line
//
//   sample t=SECONDS name=NAME pid=PID ws_kb=K gdi=G user=U windows=W handles=H threads=N cpu_ms=C answer_ms=A
//   slowest=CLASS voids=V opens=O bound_ms=B
//
// resident memory (working set), GDI and USER objects, kernel handles,
// threads and processor time as the process's own counters give them (wine
// keeps no GDI, USER or handle count per process and answers 0: the windows
// the process owns, children included, stand in for its USER objects), and
// the answer of its main window to a message (answer_ms=timeout when it took
// more than 200 ms, followed by late_ms= what that look took and allowed_ms=
// what it was allowed; - when it has none). NAME=CLASS names the main window's
// class; a bare NAME takes the slowest top-level window of the main thread
// (slowest= its class).
// An answer is judged as the tests judge it (tests/driver/answerprobe.h): the
// 200 ms stretch with the machine's load, and a look at which an idle window
// of this prober's own was late as well says nothing of the program: it is
// void and taken again, for up to 5 s. voids=N counts the void looks of the
// sample; answer_ms=void when no look of a window counted.
// A late look that fell while the soak's Korvex part opened a window on
// Korvex's window thread (tools/bench/operatoropens.h: the network-backup
// dialog, the folder chooser, built on the thread that runs the main window)
// is taken again once the opening is over; opens=N counts them.
// Ends after SECONDS, or when a line comes on its input.
//
//   soakprobe EVERY SECONDS NAME[=CLASS]...
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/answerprobe.h"
#include "tools/bench/operatoropens.h"
#include "tools/bench/winprobe.h"

namespace {

constexpr DWORD kAnswerMs = 200;
// How long the void looks of one window are taken again.
constexpr DWORD kRetakeMs = 5000;

struct Handle {
    HANDLE h = nullptr;
    explicit Handle(HANDLE v) : h(v == INVALID_HANDLE_VALUE ? nullptr : v) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// Seconds on the performance counter.
double Now() { return benchmark::Now() / 1000.0; }

uint64_t Ticks(const FILETIME& f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

// The thread that was created first: the one that runs the program's windows.
DWORD MainThread(DWORD pid) {
    Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snap.h) return 0;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    DWORD best = 0;
    uint64_t earliest = ~uint64_t(0);
    for (BOOL ok = Thread32First(snap.h, &t); ok; ok = Thread32Next(snap.h, &t)) {
        if (t.th32OwnerProcessID != pid) continue;
        Handle th(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, t.th32ThreadID));
        FILETIME c, e, k, u;
        if (th.h && GetThreadTimes(th.h, &c, &e, &k, &u) && Ticks(c) < earliest) {
            earliest = Ticks(c);
            best = t.th32ThreadID;
        }
    }
    return best;
}

struct Windows {
    DWORD thread;
    std::string cls;
    std::vector<HWND> found;
};

struct Owned {
    DWORD pid;
    unsigned long count;
};

BOOL CALLBACK CountOwned(HWND h, LPARAM lp) {
    auto* o = reinterpret_cast<Owned*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == o->pid) ++o->count;
    return TRUE;
}

BOOL CALLBACK CountTree(HWND h, LPARAM lp) {
    auto* o = reinterpret_cast<Owned*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == o->pid) {
        ++o->count;
        EnumChildWindows(h, CountOwned, lp);
    }
    return TRUE;
}

// The windows of a process, top-level ones and their children.
unsigned long WindowCount(DWORD pid) {
    Owned o{pid, 0};
    EnumWindows(CountTree, reinterpret_cast<LPARAM>(&o));
    return o.count;
}

BOOL CALLBACK TakeWindow(HWND h, LPARAM lp) {
    auto* w = reinterpret_cast<Windows*>(lp);
    char cls[64] = "";
    GetClassNameA(h, cls, sizeof cls);
    if (GetWindowThreadProcessId(h, nullptr) == w->thread && !GetWindow(h, GW_OWNER) &&
        (w->cls.empty() || w->cls == cls))
        w->found.push_back(h);
    return TRUE;
}

// How the main thread's top-level windows answered at one sample.
struct Answer {
    double ms = -1;      // the slowest answer that counted; -1 when no window was there
    bool late = false;   // a look that counted was past its bound
    bool allVoid = false;  // a window none of whose looks counted
    int voids = 0;       // void looks, taken again
    int opens = 0;       // late looks that fell in the soak operator's opening of a window, taken again
    DWORD boundMs = kAnswerMs;  // the largest bound a counted look allowed
    DWORD lateMs = 0, lateAllowedMs = 0;  // what a late look took, and what it was allowed
    char slowClass[64] = "-";
};

// Waits (up to 10 s) until no opening of the soak's operator is under way.
void WaitOpeningsSettled(const benchmark::OperatorOpens& opens) {
    for (int i = 0; i < 200 && (opens.Count() & 1); ++i) Sleep(50);
}

Answer SlowestAnswer(guidriver::AnswerProbe& probe, const benchmark::OperatorOpens& opens, DWORD pid,
                     const std::string& mainClass) {
    Answer a;
    Windows w{MainThread(pid), mainClass, {}};
    if (!w.thread) return a;
    EnumWindows(TakeWindow, reinterpret_cast<LPARAM>(&w));
    for (HWND h : w.found) {
        const int voidedBefore = probe.Voided();
        guidriver::AnswerProbe::Look look;
        // A late look that fell in an opening of a window by the soak's
        // operator (the thread was building the window asked for) is taken
        // again once the opening is over, a few times at most.
        for (int take = 0;; ++take) {
            const LONG before = opens.Count();
            look = probe.AskCounted(h, kAnswerMs, kRetakeMs);
            const bool inOpening = (before & 1) || opens.Count() != before;
            if (look != guidriver::AnswerProbe::Look::kLate || !inOpening || take == 3) break;
            ++a.opens;
            WaitOpeningsSettled(opens);
        }
        a.voids += probe.Voided() - voidedBefore;
        if (look == guidriver::AnswerProbe::Look::kVoid) {
            a.allVoid = true;
            if (a.ms < 0) a.ms = 0;
            continue;
        }
        const bool late = look == guidriver::AnswerProbe::Look::kLate;
        const double ms = probe.LastTook();
        if (probe.LastAllowed() > a.boundMs) a.boundMs = probe.LastAllowed();
        if (late) {
            a.late = true;
            a.lateMs = probe.LastTook();
            a.lateAllowedMs = probe.LastAllowed();
        }
        if (ms > a.ms) {
            a.ms = ms;
            GetClassNameA(h, a.slowClass, sizeof a.slowClass);
        }
    }
    return a;
}

void Sample(guidriver::AnswerProbe& probe, const benchmark::OperatorOpens& opens, double t,
            const std::vector<std::string>& wanted) {
    Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap.h) return;
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL ok = Process32FirstW(snap.h, &p); ok; ok = Process32NextW(snap.h, &p)) {
        char exe[MAX_PATH];
        WideCharToMultiByte(CP_UTF8, 0, p.szExeFile, -1, exe, sizeof exe, nullptr, nullptr);
        const std::string* spec = nullptr;
        for (const std::string& n : wanted)
            if (_stricmp(exe, n.substr(0, n.find('=')).c_str()) == 0) spec = &n;
        if (!spec) continue;
        const std::string mainClass = spec->find('=') == std::string::npos ? "" : spec->substr(spec->find('=') + 1);
        Handle proc(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, p.th32ProcessID));
        if (!proc.h) continue;
        PROCESS_MEMORY_COUNTERS mem{};
        mem.cb = sizeof mem;
        GetProcessMemoryInfo(proc.h, &mem, sizeof mem);
        DWORD handles = 0;
        GetProcessHandleCount(proc.h, &handles);
        FILETIME c, e, k, u;
        uint64_t cpu = 0;
        if (GetProcessTimes(proc.h, &c, &e, &k, &u)) cpu = (Ticks(k) + Ticks(u)) / 10000;
        const Answer answer = SlowestAnswer(probe, opens, p.th32ProcessID, mainClass);
        char answerText[64];
        if (answer.ms < 0)
            std::strcpy(answerText, "-");
        else if (answer.late)
            std::snprintf(answerText, sizeof answerText, "timeout late_ms=%lu allowed_ms=%lu",
                          static_cast<unsigned long>(answer.lateMs), static_cast<unsigned long>(answer.lateAllowedMs));
        else if (answer.allVoid)
            std::strcpy(answerText, "void");
        else
            std::snprintf(answerText, sizeof answerText, "%.1f", answer.ms);
        std::printf(
            "sample t=%.1f name=%s pid=%lu ws_kb=%llu gdi=%lu user=%lu windows=%lu handles=%lu threads=%lu "
            "cpu_ms=%llu answer_ms=%s slowest=%s voids=%d opens=%d bound_ms=%lu\n",
            t, exe, static_cast<unsigned long>(p.th32ProcessID),
            static_cast<unsigned long long>(mem.WorkingSetSize / 1024),
            static_cast<unsigned long>(GetGuiResources(proc.h, GR_GDIOBJECTS)),
            static_cast<unsigned long>(GetGuiResources(proc.h, GR_USEROBJECTS)), WindowCount(p.th32ProcessID),
            static_cast<unsigned long>(handles), static_cast<unsigned long>(p.cntThreads),
            static_cast<unsigned long long>(cpu), answerText, answer.slowClass, answer.voids, answer.opens,
            static_cast<unsigned long>(answer.boundMs));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: soakprobe EVERY SECONDS NAME[=CLASS]...\n");
        return 2;
    }
    const double every = std::atof(argv[1]), seconds = std::atof(argv[2]);
    const std::vector<std::string> names(argv + 3, argv + argc);
    std::atomic<bool> stop{false};
    std::thread([&] {
        char line[16];
        (void)std::fgets(line, sizeof line, stdin);
        stop = true;
    }).detach();
    guidriver::AnswerProbe probe;
    const benchmark::OperatorOpens opens;
    const double t0 = Now();
    for (double next = 0; !stop && next <= seconds; next += every) {
        while (!stop && Now() - t0 < next) Sleep(50);
        if (!stop) Sample(probe, opens, Now() - t0, names);
    }
    return 0;
}
