// Where the on-screen texts go on a picture: the time and bit rate on the
// first line, texts A and B after them or on a second line, the caption at
// the bottom right.
#pragma once
#include <cstddef>
#include <vector>

namespace brenvik {

enum OsdText { kOsdTime = 0, kOsdRate = 1, kOsdTextA = 2, kOsdTextB = 3, kOsdCaption = 4, kOsdTextCount = 5 };

// Display mask bits (command 12).
constexpr int kMaskTime = 1;
constexpr int kMaskRate = 2;
constexpr int kMaskTextA = 4;
constexpr int kMaskTextB = 8;

struct TextPlace {
    OsdText text;
    int x;
    int y;
};

// Assumed character width: 8 pixels at resolution 0, 16 at resolution 1.
int CharWidthFor(int resolution);

// The texts to draw for mask, in drawing order, from their lengths in
// characters. Nothing at all for mask 0, whatever the caption flag says.
std::vector<TextPlace> LayoutOsd(int mask, const size_t lengths[kOsdTextCount], bool caption, int char_width,
                                 int width, int height);

}  // namespace brenvik
