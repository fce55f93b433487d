/*
 * Pure functions on text and numbers, with no state between calls. Move does both directions of
 * the stored password form, the sign choosing which. Stars and RebuildPassword are the two halves
 * of the grid's editing, and IntervalCode and IntervalMs take the interval from attribute text to
 * milliseconds.
 */
#include "clocksetter/clockcore.h"

#include <cstdlib>

namespace horiq {

namespace {

constexpr int kFirst = 0x20, kCount = 95;  // the printable bytes 0x20..0x7E
constexpr size_t kScrambled = 6;
constexpr int kShift[kScrambled] = {37, 11, 74, 52, 23, 88};

bool Printable(unsigned char c) { return c >= kFirst && c < kFirst + kCount; }

std::string Move(std::string s, int sign) {
    for (size_t p = 0; p < s.size() && p < kScrambled; ++p) {
        const unsigned char c = static_cast<unsigned char>(s[p]);
        if (!Printable(c)) continue;
        // kCount is added because % keeps a negative sign: '!' at position 0 moved back gives 1 -
        // 37 + 95 = 59, so '['. The forward move gives (59 + 37 + 95) % 95 = 1, '!' again.
        const int moved = (c - kFirst + sign * kShift[p] + kCount) % kCount;
        s[p] = static_cast<char>(kFirst + moved);
    }
    return s;
}

}  // namespace

uint32_t IntervalMs(int code) {
    switch (code) {
        case 1: return 3600000;
        case 2: return 7200000;
        case 3: return 18000000;
        default: return 1800000;
    }
}

int IntervalCode(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The text must be a number to its end: "2h" gives 0. A number outside the four codes, such as
    // 7, passes; IntervalMs and the dialog each fall back for it.
    if (end == text.c_str() || *end != '\0' || v < -1000000 || v > 1000000) return 0;
    return static_cast<int>(v);
}

std::string ScramblePassword(std::string password) { return Move(std::move(password), 1); }
std::string UnscramblePassword(std::string stored) { return Move(std::move(stored), -1); }

std::string Stars(const std::string& password) {
    return std::string(password.size() < kScrambled ? password.size() : kScrambled, '*');
}

std::string RebuildPassword(const std::string& editor_text, const std::string& stored) {
    std::string out = editor_text;
    for (size_t p = 0; p < out.size(); ++p) {
        if (out[p] == '*') out[p] = p < stored.size() ? stored[p] : '0';
    }
    return out;
}

bool ParsePort(const std::string& text, uint16_t* port) {
    // Five digits at most keep v at 99999 or less, so it cannot overflow; "00080" is port 80,
    // "000080" is refused.
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v == 0 || v > 65535) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace horiq
