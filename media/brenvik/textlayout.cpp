/*
 * Places the texts by moving a pen over the picture in a fixed order: time, rate, A, B. Each text
 * chosen by the mask takes the pen's place, then pushes it right. The caption is worked out from
 * the picture's size alone.
 */
#include "media/brenvik/textlayout.h"

namespace brenvik {

int CharWidthFor(int resolution) { return resolution == 1 ? 16 : 8; }

int OsdSeparation(int char_width) { return char_width / 2; }

std::vector<TextPlace> LayoutOsd(int mask, const size_t lengths[kOsdTextCount], const int* widths, bool caption,
                                 int char_width, int width, int height) {
    std::vector<TextPlace> out;
    if (mask == 0) return out;
    int x = 2, y = 2, n = 0;
    auto advance = [&](OsdText t, int gap) {
        // For 19 characters of 8 pixels and gap 1 the step is 153; a drawn width of 160 raises it
        // to 1 + 160 + 4 = 165.
        int step = gap + int(lengths[t]) * char_width;
        // The white copy ends at x + 1 + width; the next text's first
        // column comes after the blank ones.
        if (widths && widths[t] > 0 && 1 + widths[t] + OsdSeparation(char_width) > step)
            step = 1 + widths[t] + OsdSeparation(char_width);
        x += step;
    };
    // n counts texts placed and is not reset: with all four, A wraps and B follows it at n = 3;
    // without the rate, B wraps.
    auto new_line_after_two = [&] {
        if (n == 2) {
            x = 2;
            y += 20;
        }
    };
    if (mask & kMaskTime) {
        out.push_back({kOsdTime, x, y});
        advance(kOsdTime, 1);
        n = 1;
    }
    if (mask & kMaskRate) {
        out.push_back({kOsdRate, x, y});
        advance(kOsdRate, 1);
        ++n;
    }
    if (mask & kMaskTextA) {
        new_line_after_two();
        out.push_back({kOsdTextA, x, y});
        advance(kOsdTextA, 3);
        ++n;
    }
    if (mask & kMaskTextB) {
        new_line_after_two();
        out.push_back({kOsdTextB, x, y});
    }
    if (caption) {
        out.push_back({kOsdCaption, width - int(lengths[kOsdCaption]) * char_width / 2 - 40, height - 20});
    }
    return out;
}

}  // namespace brenvik
