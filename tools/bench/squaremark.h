// The benchmark stream's moving mark as every probe reads it: a white square
// that steps along the bottom of the CIF picture, one position per frame. A
// probe looks along one row through the square's middle.
#pragma once
#include <algorithm>

namespace benchmark {

constexpr int kCifW = 352, kCifH = 288;
constexpr int kSquare = 32, kSquareStep = 8, kSquareBottomGap = 8;
constexpr int kPositions = (kCifW - kSquare) / kSquareStep;  // 40

// The square's position (0 .. kPositions - 1) in a row of `width` pixels
// showing the picture scaled, or -1 when the row shows no square; white(x)
// tells whether pixel x is white.
template <class White>
int SquarePosition(int width, White white) {
    const int need = std::max(2, 8 * width / kCifW);
    int run = 0;
    for (int x = 0; x < width; ++x) {
        if (white(x)) {
            if (++run == need) {
                const int pic_x = (x - run + 1) * kCifW / width;
                return ((pic_x + kSquareStep / 2) / kSquareStep) % kPositions;
            }
        } else {
            run = 0;
        }
    }
    return -1;
}

}  // namespace benchmark
