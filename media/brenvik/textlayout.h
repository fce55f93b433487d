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

// Blank columns kept at least between a drawn text (its white copy, one
// pixel right of its place) and the next text on the line: half a cell.
int OsdSeparation(int char_width);

// The texts to draw for mask, in drawing order, from their lengths in
// characters. Nothing at all for mask 0, whatever the caption flag says.
// A text is given cells of char_width pixels; widths, when given, are the
// texts' drawn widths in pixels: a text wider than its cells pushes the
// next one on its line along, so that OsdSeparation blank columns stay
// between them.
std::vector<TextPlace> LayoutOsd(int mask, const size_t lengths[kOsdTextCount], const int* widths, bool caption,
                                 int char_width, int width, int height);

}  // namespace brenvik
