// A small built-in 5x7 bitmap font for the test picture's clock: digits,
// '-', ':', ' ', 'C' and 'H'. Other characters draw as blanks.
#pragma once
#include <cstdint>
#include <string>

namespace streamgen {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one blank column between characters

// Whether pixel (col, row) of the glyph of c is set.
bool GlyphPixel(char c, int col, int row);

// Width in pixels of text drawn at the given scale.
inline int TextWidth(const std::string& text, int scale) {
    return int(text.size()) * kGlyphAdvance * scale;
}

// Calls plot(x, y) for every pixel set when text is drawn at (x, y) with every
// font pixel scaled to a scale x scale block.
template <typename Plot>
void DrawText(const std::string& text, int x, int y, int scale, Plot plot) {
    for (size_t i = 0; i < text.size(); ++i) {
        int left = x + int(i) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (GlyphPixel(text[i], col, row))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            plot(left + col * scale + dx, y + row * scale + dy);
    }
}

}  // namespace streamgen
