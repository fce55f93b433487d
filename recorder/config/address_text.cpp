/*
 * Turns four address bytes into dotted text and back; parsing accepts the zero-padded form that
 * formatting produces, so "010" reads as decimal 10.
 */
#include "recorder/config/address_text.h"

#include <cstdio>

namespace korvex {

std::string FormatAddress(const uint8_t a[4]) {
    char text[48];
    std::snprintf(text, sizeof text, "%03d.%03d.%03d.%03d", a[0], a[1], a[2], a[3]);
    return text;
}

bool ParseAddress(const std::string& text, uint8_t address[4]) {
    // The numbers gather here first, so a text that fails at its last number has not yet touched
    // the caller's bytes.
    uint8_t parts[4];
    size_t p = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p >= text.size() || text[p] != '.') return false;
            ++p;
        }
        while (p < text.size() && text[p] == ' ') ++p;
        int value = 0;
        int digits = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            value = value * 10 + (text[p] - '0');
            // Testing after each digit keeps value below 2560, so a long run of digits cannot
            // overflow; "256" fails at its 6.
            if (value > 255) return false;
            ++digits;
            ++p;
        }
        if (digits == 0) return false;
        while (p < text.size() && text[p] == ' ') ++p;
        parts[i] = uint8_t(value);
    }
    if (p != text.size()) return false;
    for (int i = 0; i < 4; ++i) address[i] = parts[i];
    return true;
}

}  // namespace korvex
