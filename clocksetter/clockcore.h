// The clock setter's rules that need no window: the interval codes, the
// stored form of the administrator passwords and the star editing of the
// password grid.
#pragma once
#include <cstdint>
#include <string>

namespace horiq {

// TimeSetInterval 0..3 -> 30 min, 1 h, 2 h, 5 h; anything else 30 min.
uint32_t IntervalMs(int code);
// The attribute's text as a code: not a number gives 0 (the first choice).
int IntervalCode(const std::string& text);

// The Admin attribute keeps the password out of plain sight: each of the
// first six bytes that is printable (0x20..0x7E) is moved within the
// printable range by an amount of its position; other bytes stay. Exactly
// invertible for every byte at every position, and never makes a byte the
// host book could not carry.
std::string ScramblePassword(std::string password);
std::string UnscramblePassword(std::string stored);

// What the grid shows for a password: a star a character, at most six.
std::string Stars(const std::string& password);
// The password an edited cell stands for: a star keeps the stored
// character at its place ("0" past the stored password's end), any other
// character is taken as typed.
std::string RebuildPassword(const std::string& editor_text, const std::string& stored);

// A host's port text as a port: false when it is not a decimal number in
// 1..65535.
bool ParsePort(const std::string& text, uint16_t* port);

}  // namespace horiq
