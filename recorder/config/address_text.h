// Network addresses of the configuration record as the dialogs show them:
// "%03d.%03d.%03d.%03d", first byte first.
#pragma once
#include <cstdint>
#include <string>

namespace korvex {

std::string FormatAddress(const uint8_t address[4]);
// Four decimal numbers 0..255 separated by points (blanks around a number are
// allowed). On anything else returns false and leaves *address as it was.
bool ParseAddress(const std::string& text, uint8_t address[4]);

}  // namespace korvex
