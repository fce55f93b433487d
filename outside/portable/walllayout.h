// Arithmetic of the video wall: how many windows a wall has and where each
// window of a split mode lies on the panel.
#pragma once
#include <cstdint>

namespace wall {

constexpr int kMaxWindows = 9;

// Split modes as the client numbers them.
enum SplitMode { kSplit1 = 0, kSplit4 = 1, kSplit6 = 2, kSplit9 = 3 };

struct Rect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Windows a split mode shows: 1, 4, 6 or 9; 0 for an unknown mode.
int WindowsOfMode(int mode);

// Windows a wall gets when the client asks for at most this split mode:
// 1, 4 or 9 (six needs the nine windows); 0 for an unknown mode.
int WallSizeForMode(int largestMode);

// The wall a machine with room for only `windows` windows (1, 4 or 9; the
// seam KX_WALL_WINDOWS as base::SeamValue reads it, with `size` its normal)
// gets instead of `size`: the smaller of the two. Any other number leaves the
// size as it is.
int LimitWallSize(int size, uint64_t windows);

// The start-up result the client expects for a wall size: 1 for one window,
// 2 for four, 3 for nine; 0 for any other size.
int StartupResultForSize(int windows);

// The split mode that shows every window of a wall of this size (-1 if none).
int FullModeForSize(int windows);

// Lays out a wall of wallSize windows over a panel of width x height in the
// given mode. Mode 0 shows window `single` alone; the other modes show
// windows 0..n-1 in their cells (six: window 0 takes the upper left 2x2
// cells of a 3x3 grid, 1 and 2 run down the right column, 3..5 along the
// bottom row). Cell edges are k * size / n, so the cells tile the panel
// without gaps. Windows not shown get visible = false and an empty rect.
// Returns false (outputs untouched) for a mode the wall cannot show, a bad
// single window or a negative size.
bool ComputeLayout(int mode, int single, int wallSize, int width, int height,
                   Rect rects[kMaxWindows], bool visible[kMaxWindows]);

}  // namespace wall
