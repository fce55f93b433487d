/*
 * Turns bytes into lower-case hex text and parses such text back, accepting both cases. ParseHex
 * collects into a local vector and hands it over only once the whole text has proved valid.
 */
#include "tests/support/hex.h"

namespace testsupport {

std::string Hex(const uint8_t* p, size_t n, const char* sep) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += sep;
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

namespace {
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes;
  // Holds the first digit of a pair, or -1 between bytes: "1f" stores 1, then pushes 1 << 4 | 15 =
  // 31.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank may not split a pair, so "1 f" is refused.
      if (high >= 0) return false;
      continue;
    }
    const int d = Digit(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  if (high >= 0) return false;
  *out = std::move(bytes);
  return true;
}

std::vector<uint8_t> HexBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  // The result can be ignored, as a failed parse leaves bytes empty.
  ParseHex(text, &bytes);
  return bytes;
}

}  // namespace testsupport
