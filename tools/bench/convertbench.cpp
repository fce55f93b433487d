// Times the stream-to-AVI conversion of one file: best of N calls.
// Usage: convertbench SOURCE DESTINATION [RUNS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "converter/convert.h"

// Prints the shortest run in seconds, since other load on the machine can lengthen a run but not
// shorten it. A failed conversion ends the program with 1 and no figure.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: convertbench SOURCE DESTINATION [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    LARGE_INTEGER freq, a, b;
    QueryPerformanceFrequency(&freq);
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QueryPerformanceCounter(&a);
        const int result = converter::ConvertStreamFile(argv[1], argv[2]);
        QueryPerformanceCounter(&b);
        if (result != 0) {
            std::fprintf(stderr, "conversion failed: %d\n", result);
            return 1;
        }
        const double s = double(b.QuadPart - a.QuadPart) / double(freq.QuadPart);
        // The negative start means no run has been timed yet, so the first time is taken whatever
        // its length.
        if (best < 0 || s < best) best = s;
    }
    std::printf("%.4f\n", best);
    return 0;
}
