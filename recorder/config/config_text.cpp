/*
 * Parses and normalises the short texts of edit boxes and snaps coordinates to a grid. The parsers
 * report bad input through a default, a limit or false, and throw nothing for it themselves.
 */
#include "recorder/config/config_text.h"

#include <climits>

namespace korvex {

// Control characters such as tabs count as blanks too; the unsigned cast keeps bytes above 127
// from comparing as negative and being trimmed.
std::string TrimText(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

int TextToIntDef(const std::string& text, int def) {
    const std::string t = TrimText(text);
    size_t p = 0;
    bool negative = false;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) negative = t[p++] == '-';
    if (p >= t.size()) return def;
    long long value = 0;
    for (; p < t.size(); ++p) {
        if (t[p] < '0' || t[p] > '9') return def;
        value = value * 10 + (t[p] - '0');
        // One past INT_MAX is let through so that "-2147483648" can still be negated; the range
        // test after the loop refuses the same digits without the minus.
        if (value > static_cast<long long>(INT_MAX) + 1) return def;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return def;
    return static_cast<int>(value);
}

int LeadingInt(const std::string& text) {
    long long value = 0;
    for (size_t p = 0; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        value = value * 10 + (text[p] - '0');
        // Too large a number saturates instead of overflowing, and "12ab" gives 12.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string NormaliseTwoDigits(const std::string& text, const std::string& def) {
    if (text.empty()) return def;
    // "7" and "7 " both become "07"; longer texts such as "123" pass unchanged.
    if (text.size() < 2 || text[1] == ' ') return std::string("0") + text[0];
    return text;
}

// Adding half a step before the truncating division rounds up from the middle: 23 gives 16, 24
// gives 32.
int Snap16(int v) { return (v + 8) / 16 * 16; }
int Snap4(int v) { return (v + 2) / 4 * 4; }

}  // namespace korvex
