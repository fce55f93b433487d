// Bytes as hex text and back, for readable expectations and failures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// "00 00 10 66" (lower case, sep between bytes).
std::string Hex(const uint8_t* p, size_t n, const char* sep = " ");
inline std::string Hex(const std::vector<uint8_t>& v, const char* sep = " ") { return Hex(v.data(), v.size(), sep); }
// The bytes of hex text; spaces, tabs and line ends between bytes are skipped.
// False (and *out untouched) on any other character or an odd digit count.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out);
// The same for texts known to be good: empty on bad text.
std::vector<uint8_t> HexBytes(const std::string& text);

}  // namespace testsupport
