// The benchmark's eye on the screen: reads the X server's root window, as the
// operator's monitor shows it, natively (no wine in between).
//
//   xprobe [--every MS] SECONDS X,Y,W,H...
//       Each rectangle is a video window showing a generated test stream on
//       the screen (DISPLAY). The probe reads, over and over, the row of each
//       window where the test picture's white square moves 8 pixels a frame,
//       and prints a line whenever a window shows a new square place:
//           pic WINDOW T_MS PLACE
//       (T_MS: CLOCK_MONOTONIC in milliseconds; PLACE: the frame number
//       modulo 40). At the end: polls N mean_ms M p99_ms P. With --every, a
//       round of reads starts every MS milliseconds (enough to count the
//       pictures without taking a core from what is measured); without it
//       the probe reads without a pause, for latency.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bench/squaremark.h"

namespace {

using benchmark::kCifH;
using benchmark::kSquare;
using benchmark::kSquareBottomGap;

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Watch {
    int x, y, w, h;
    int row;  // screen row through the square
    int last = -1;
};

// The square's place in a row of the window's pixels (-1: none there).
int SquarePosition(XImage* img, int width) {
    return benchmark::SquarePosition(width, [img](int x) {
        const unsigned long p = XGetPixel(img, x, 0);
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    });
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    double every = 0;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--every") {
        every = std::atof(argv[2]);
        first = 3;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: xprobe [--every MS] SECONDS X,Y,W,H...\n");
        return 2;
    }
    const double seconds = std::atof(argv[first]);
    std::vector<Watch> watches;
    int widest = 0;
    for (int i = first + 1; i < argc; ++i) {
        Watch w{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &w.x, &w.y, &w.w, &w.h) != 4 || w.w <= 0 || w.h <= 0) {
            std::fprintf(stderr, "xprobe: bad rectangle %s\n", argv[i]);
            return 2;
        }
        w.row = w.y + (kCifH - kSquareBottomGap - kSquare / 2) * w.h / kCifH;
        widest = std::max(widest, w.w);
        watches.push_back(w);
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    // A read partly off the screen fails; it is only skipped.
    XSetErrorHandler(IgnoreError);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);

    // One shared-memory row image when the server offers it: a read is then
    // one request with no pixel copy through the socket.
    XShmSegmentInfo shm{};
    XImage* img = nullptr;
    if (XShmQueryExtension(d)) {
        img = XShmCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, nullptr, &shm,
                              unsigned(widest), 1);
        if (img) {
            shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(img->height), IPC_CREAT | 0600);
            shm.shmaddr = img->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
            shm.readOnly = False;
            if (shm.shmid < 0 || shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(d, &shm)) {
                XDestroyImage(img);
                img = nullptr;
            } else {
                XSync(d, False);
                shmctl(shm.shmid, IPC_RMID, nullptr);
            }
        }
    }
    const bool use_shm = img != nullptr;

    std::vector<double> gaps;
    const double end = NowMs() + seconds * 1000.0;
    double last_poll = 0;
    for (double now = NowMs(); now < end; now = NowMs()) {
        if (every > 0 && last_poll != 0 && now < last_poll + every) {
            const double left = last_poll + every - now;
            timespec t{time_t(left / 1000), long(std::fmod(left, 1000.0) * 1e6)};
            nanosleep(&t, nullptr);
            now = NowMs();
        }
        if (last_poll != 0) gaps.push_back(now - last_poll);
        last_poll = now;
        for (size_t i = 0; i < watches.size(); ++i) {
            Watch& w = watches[i];
            XImage* row = nullptr;
            if (use_shm) {
                if (!XShmGetImage(d, root, img, w.x, w.row, AllPlanes)) continue;
                row = img;
            } else {
                row = XGetImage(d, root, w.x, w.row, unsigned(w.w), 1, AllPlanes, ZPixmap);
                if (!row) continue;
            }
            const double seen = NowMs();
            const int p = SquarePosition(row, w.w);
            if (!use_shm) XDestroyImage(row);
            if (p < 0 || p == w.last) continue;
            w.last = p;
            std::printf("pic %zu %.3f %d\n", i, seen, p);
        }
    }
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (double g : gaps) sum += g;
    std::printf("polls %zu mean_ms %.3f p99_ms %.3f shm %d\n", gaps.size(), gaps.empty() ? 0.0 : sum / double(gaps.size()),
                gaps.empty() ? 0.0 : gaps[std::min(gaps.size() - 1, size_t(0.99 * double(gaps.size())))], use_shm ? 1 : 0);
    if (use_shm) {
        XShmDetach(d, &shm);
        XDestroyImage(img);
        shmdt(shm.shmaddr);
    }
    XCloseDisplay(d);
    return 0;
}
