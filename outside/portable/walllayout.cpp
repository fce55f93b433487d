/*
 * Does the integer arithmetic of the wall: small switches translate between split modes, window
 * counts and start-up results, and ComputeLayout places the windows. ComputeLayout checks its
 * arguments through WindowsOfMode, empties all slots and then fills those of the mode, taking grid
 * positions from Cell. Nothing is kept between calls.
 */
#include "outside/portable/walllayout.h"

namespace wall {
namespace {

// Cell (col, row) spanning `span` cells of an n x n grid.
Rect Cell(int n, int col, int row, int span, int width, int height) {
    // Neighbours compute their common edge from the same k, so rounding leaves neither gap nor
    // overlap: 100 pixels in 3 columns give edges 0, 33, 66, 100. The product is taken in 64 bits
    // so that it cannot overflow int.
    auto edge = [n](int k, int size) { return int(static_cast<long long>(k) * size / n); };
    return Rect{edge(col, width), edge(row, height), edge(col + span, width), edge(row + span, height)};
}

}  // namespace

int WindowsOfMode(int mode) {
    switch (mode) {
        case kSplit1: return 1;
        case kSplit4: return 4;
        case kSplit6: return 6;
        case kSplit9: return 9;
        default: return 0;
    }
}

int WallSizeForMode(int largestMode) {
    switch (largestMode) {
        case kSplit1: return 1;
        case kSplit4: return 4;
        case kSplit6:
        case kSplit9: return 9;
        default: return 0;
    }
}

int LimitWallSize(int size, uint64_t windows) {
    const bool wallSize = windows == 1 || windows == 4 || windows == 9;
    // Size 9 with windows 4 gives 4; size 4 with windows 9 stays 4; windows 6 changes nothing.
    return wallSize && windows < uint64_t(size) ? int(windows) : size;
}

int StartupResultForSize(int windows) {
    switch (windows) {
        case 1: return 1;
        case 4: return 2;
        case 9: return 3;
        default: return 0;
    }
}

int FullModeForSize(int windows) {
    switch (windows) {
        case 1: return kSplit1;
        case 4: return kSplit4;
        case 9: return kSplit9;
        default: return -1;
    }
}

bool ComputeLayout(int mode, int single, int wallSize, int width, int height,
                   Rect rects[kMaxWindows], bool visible[kMaxWindows]) {
    int shown = WindowsOfMode(mode);
    // Checked before the first write. Six windows on a wall of four fail here, since 6 > 4.
    if (shown == 0 || shown > wallSize || wallSize > kMaxWindows || width < 0 || height < 0) return false;
    if (mode == kSplit1 && (single < 0 || single >= wallSize)) return false;

    for (int i = 0; i < kMaxWindows; ++i) {
        rects[i] = Rect{0, 0, 0, 0};
        visible[i] = false;
    }
    switch (mode) {
        case kSplit1:
            rects[single] = Rect{0, 0, width, height};
            visible[single] = true;
            break;
        case kSplit4:
        case kSplit9: {
            int n = mode == kSplit4 ? 2 : 3;
            for (int i = 0; i < n * n; ++i) {
                // Windows run row by row: in the nine split, window 5 lies at column 2, row 1.
                rects[i] = Cell(n, i % n, i / n, 1, width, height);
                visible[i] = true;
            }
            break;
        }
        case kSplit6: {
            // Column, row and span per window. On a 300 x 300 panel window 0 gets (0, 0, 200, 200)
            // and window 1 gets (200, 0, 300, 100).
            static const int kCells[6][3] = {{0, 0, 2}, {2, 0, 1}, {2, 1, 1}, {0, 2, 1}, {1, 2, 1}, {2, 2, 1}};
            for (int i = 0; i < 6; ++i) {
                rects[i] = Cell(3, kCells[i][0], kCells[i][1], kCells[i][2], width, height);
                visible[i] = true;
            }
            break;
        }
    }
    return true;
}

}  // namespace wall
