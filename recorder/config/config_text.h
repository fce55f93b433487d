// How the configuration dialogs turn the texts of their boxes into field
// values, and the grid the recorder's privacy mask rectangles lie on.
#pragma once
#include <string>

namespace korvex {

std::string TrimText(const std::string& text);
// The trimmed text as a decimal integer (an optional sign, then digits only);
// def when it is anything else or does not fit an int.
int TextToIntDef(const std::string& text, int def);
// The value of the digits the text starts with; 0 when it starts with none.
int LeadingInt(const std::string& text);
// True when the text is not empty and every character is a decimal digit.
bool AllDigits(const std::string& text);

// A two-digit box after an edit: an empty text becomes the box's default, a
// text whose second character is missing or blank becomes "0" and its first.
std::string NormaliseTwoDigits(const std::string& text, const std::string& def);

// The privacy mask grid: the nearest multiple of 16 (or 4), half way up.
int Snap16(int v);
int Snap4(int v);
constexpr int kCoverPictureWidth = 352;
constexpr int kCoverPictureHeight = 288;

}  // namespace korvex
