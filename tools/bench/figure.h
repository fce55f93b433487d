// One benchmark figure beside its target, judged, with the machine's load
// beside it, the same line the Python benchmarks print (tools/bench/benchkit.py):
//   "  WHAT: VALUE UNIT (target under T UNIT): met, load 1.23"
// A program that printed a missed figure ends non-zero (Missed()), so that a
// run of benchmarks cannot tell success beside a figure that failed.
#pragma once

#include <cstdio>
#include <string>

namespace benchmark {

enum class Bound { kUnder, kAtMost, kAtLeast };

inline int& Missed() {
    static int missed = 0;
    return missed;
}

// The first figure of /proc/loadavg; under wine the host's root is Z:.
inline std::string Load() {
#ifdef _WIN32
    std::FILE* f = std::fopen("Z:\\proc\\loadavg", "r");
#else
    std::FILE* f = std::fopen("/proc/loadavg", "r");
#endif
    char text[32] = {};
    if (!f) return "?";
    const bool read = std::fscanf(f, "%31s", text) == 1;
    std::fclose(f);
    return read ? text : "?";
}

inline const char* BoundText(Bound b) {
    return b == Bound::kUnder ? "under" : b == Bound::kAtMost ? "at most" : "at least";
}

// A value below 0 is "none in time": missed.
inline bool Figure(const char* what, double value, const char* unit, Bound bound, double target, int decimals = 2) {
    const bool met = value >= 0 && (bound == Bound::kUnder   ? value < target
                                    : bound == Bound::kAtMost ? value <= target
                                                              : value >= target);
    if (!met) ++Missed();
    if (value < 0) {
        std::printf("  %s: none in time (target %s %g %s): missed, load %s\n", what, BoundText(bound), target, unit,
                    Load().c_str());
    } else {
        std::printf("  %s: %.*f %s (target %s %g %s): %s, load %s\n", what, decimals, value, unit, BoundText(bound),
                    target, unit, met ? "met" : "missed", Load().c_str());
    }
    std::fflush(stdout);
    return met;
}

// A figure printed for comparison, with no target of its own.
inline void Info(const char* what, double value, const char* unit, int decimals = 2) {
    std::printf("  %s: %.*f %s (no target), load %s\n", what, decimals, value, unit, Load().c_str());
    std::fflush(stdout);
}

}  // namespace benchmark
