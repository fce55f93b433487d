/*
 * Checks the arithmetic of a video wall without creating windows: which wall size a mode needs,
 * how a limit text reduces it, and where ComputeLayout puts each window. CheckLayout compares
 * exact rectangles for the usual panel, while the tiling test counts how often each pixel is
 * covered on a panel that does not divide evenly. The last test covers refused arguments and
 * requires that a refusal leaves the caller's first rectangle alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/seam.h"
#include "outside/portable/walllayout.h"

namespace {

using wall::Rect;

TEST(WallLayout, SizesAndStartupResults) {
    struct Case { int largestMode, size, result, fullMode; };
    // Modes 2 and 3 both need nine windows, so size 9 maps back to mode 3 and the round trip from
    // mode 2 does not return 2. Modes outside 0 to 3 give size 0, startup result 0 and full mode
    // -1.
    const Case cases[] = {
        {0, 1, 1, 0}, {1, 4, 2, 1}, {2, 9, 3, 3}, {3, 9, 3, 3}, {4, 0, 0, -1}, {-1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wall::WallSizeForMode(c.largestMode), c.size) << c.largestMode;
        EXPECT_EQ(wall::StartupResultForSize(c.size), c.result) << c.largestMode;
        EXPECT_EQ(wall::FullModeForSize(c.size), c.fullMode) << c.largestMode;
    }
    // Mode 2 shows six windows, but six is not a wall size.
    EXPECT_EQ(wall::StartupResultForSize(6), 0);
}

TEST(WallLayout, AMachinesLimitMakesTheWallSmallerOnly) {
    struct Case { int size; const char* limit; int want; };
    // A limit counts only if the whole text is a valid wall size below the current one: "4" turns
    // 9 into 4, while "9" leaves 4 alone. Null, empty, "6", "4x" and " 4" all leave the size
    // unchanged.
    const Case cases[] = {
        {9, "4", 4}, {9, "1", 1}, {9, "9", 9}, {4, "9", 4}, {1, "4", 1}, {9, nullptr, 9},
        {9, "", 9},  {9, "6", 9}, {9, "0", 9}, {9, "-4", 9}, {9, "4x", 9}, {9, " 4", 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wall::LimitWallSize(c.size, base::SeamValueFrom(c.limit, uint64_t(c.size))), c.want)
            << c.size << " " << (c.limit ? c.limit : "(null)");
}

struct Expect { int window; Rect rect; };

// The list must name every window meant to be visible, because any window left out is required to
// be hidden. Rectangles of hidden windows are not compared.
void CheckLayout(int mode, int single, int size, int w, int h, const std::vector<Expect>& shown) {
    Rect rects[wall::kMaxWindows];
    bool visible[wall::kMaxWindows];
    // A fatal failure here leaves only this helper, which keeps the unfilled arrays from being
    // read; the calling test goes on to its next layout.
    ASSERT_TRUE(wall::ComputeLayout(mode, single, size, w, h, rects, visible)) << "mode " << mode;
    bool expected[wall::kMaxWindows] = {};
    for (const Expect& e : shown) {
        expected[e.window] = true;
        EXPECT_TRUE(visible[e.window]) << "mode " << mode << " window " << e.window;
        EXPECT_EQ(rects[e.window].left, e.rect.left) << "mode " << mode << " window " << e.window;
        EXPECT_EQ(rects[e.window].top, e.rect.top) << "mode " << mode << " window " << e.window;
        EXPECT_EQ(rects[e.window].right, e.rect.right) << "mode " << mode << " window " << e.window;
        EXPECT_EQ(rects[e.window].bottom, e.rect.bottom) << "mode " << mode << " window " << e.window;
    }
    for (int i = 0; i < wall::kMaxWindows; ++i) {
        if (!expected[i]) {
            EXPECT_FALSE(visible[i]) << "mode " << mode << " window " << i;
        }
    }
}

TEST(WallLayout, PlacesTheWindowsOfEachMode) {
    CheckLayout(0, 0, 9, 720, 576, {{0, {0, 0, 720, 576}}});
    // The single argument picks which window fills the panel, here window 7 of nine.
    CheckLayout(0, 7, 9, 720, 576, {{7, {0, 0, 720, 576}}});
    CheckLayout(1, 0, 4, 720, 576,
                {{0, {0, 0, 360, 288}}, {1, {360, 0, 720, 288}}, {2, {0, 288, 360, 576}}, {3, {360, 288, 720, 576}}});
    // The grid is three by three with cells of 240 by 192. Window 0 takes two columns and two
    // rows, 480 by 384, and the other five fill the right column and bottom row.
    CheckLayout(2, 0, 9, 720, 576,
                {{0, {0, 0, 480, 384}},
                 {1, {480, 0, 720, 192}},
                 {2, {480, 192, 720, 384}},
                 {3, {0, 384, 240, 576}},
                 {4, {240, 384, 480, 576}},
                 {5, {480, 384, 720, 576}}});
    // Windows run row by row: window 5 is in row 1, column 2, so it starts at 480, 192.
    CheckLayout(3, 0, 9, 720, 576,
                {{0, {0, 0, 240, 192}},
                 {1, {240, 0, 480, 192}},
                 {2, {480, 0, 720, 192}},
                 {3, {0, 192, 240, 384}},
                 {4, {240, 192, 480, 384}},
                 {5, {480, 192, 720, 384}},
                 {6, {0, 384, 240, 576}},
                 {7, {240, 384, 480, 576}},
                 {8, {480, 384, 720, 576}}});
}

// Every pixel of an awkwardly sized panel belongs to exactly one shown window.
TEST(WallLayout, CellsTileOddPanelsExactly) {
    // Neither side divides by 2 or 3: 1001 leaves 1 and 2, 769 leaves 1 and 1. Cells of equal
    // rounded-down size would leave a strip uncovered.
    const int w = 1001, h = 769;
    for (int mode = 0; mode <= 3; ++mode) {
        Rect rects[wall::kMaxWindows];
        bool visible[wall::kMaxWindows];
        ASSERT_TRUE(wall::ComputeLayout(mode, 0, 9, w, h, rects, visible));
        std::vector<int> cover(size_t(w) * h, 0);
        for (int i = 0; i < wall::kMaxWindows; ++i) {
            if (!visible[i]) continue;
            EXPECT_GT(rects[i].Width(), 0);
            EXPECT_GT(rects[i].Height(), 0);
            // Right and bottom are exclusive, so neighbours sharing an edge coordinate do not
            // count a pixel twice.
            for (int y = rects[i].top; y < rects[i].bottom; ++y)
                for (int x = rects[i].left; x < rects[i].right; ++x) ++cover[size_t(y) * w + x];
        }
        size_t bad = 0;
        // A count of 0 is a gap and 2 or more is an overlap; both are bad.
        for (int c : cover) bad += c != 1;
        EXPECT_EQ(bad, 0u) << "mode " << mode;
    }
}

TEST(WallLayout, RefusesWhatTheWallCannotShow) {
    struct Case { int mode, single, size, w, h; };
    const Case cases[] = {
        {1, 0, 1, 100, 100},  // four windows on a wall of one
        {2, 0, 4, 100, 100},  // six on a wall of four
        {3, 0, 4, 100, 100},  // nine on a wall of four
        {0, 4, 4, 100, 100},  // single window beyond the wall
        {0, -1, 9, 100, 100},
        {4, 0, 9, 100, 100},
        {-1, 0, 9, 100, 100},
        {3, 0, 10, 100, 100},
        {3, 0, 9, -1, 100},
    };
    for (const Case& c : cases) {
        Rect rects[wall::kMaxWindows];
        bool visible[wall::kMaxWindows];
        // The value -7 is a marker that shows whether a refused call wrote to its output.
        rects[0] = Rect{-7, -7, -7, -7};
        EXPECT_FALSE(wall::ComputeLayout(c.mode, c.single, c.size, c.w, c.h, rects, visible))
            << c.mode << " " << c.single << " " << c.size;
        EXPECT_EQ(rects[0].left, -7) << "outputs untouched";
    }
    Rect rects[wall::kMaxWindows];
    bool visible[wall::kMaxWindows];
    // Zero width and height are accepted, whereas the width of -1 above is refused.
    EXPECT_TRUE(wall::ComputeLayout(0, 0, 1, 0, 0, rects, visible)) << "an empty panel is no error";
}

}  // namespace
