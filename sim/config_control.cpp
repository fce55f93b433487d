// The configuration records as the control interface reads and seeds them.
#include "sim/eventlog.h"
#include "sim/server.h"

namespace sim {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// An unknown name returns false and leaves *hex as it was.
bool Server::ConfigHex(const std::string& which, std::string* hex) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<uint8_t>* record = which == "sys" ? &sysconfig_ : which == "rec" ? &recconfig_ : nullptr;
    if (!record) return false;
    *hex = HexText(record->data(), record->size());
    return true;
}

// Replaces a record whole or not at all, and never changes its size.
bool Server::SetConfigHex(const std::string& which, const std::string& hex, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t>* record = which == "sys" ? &sysconfig_ : which == "rec" ? &recconfig_ : nullptr;
    if (!record) {
        *error = "config sys|rec [HEX]";
        return false;
    }
    // Two digits make a byte, so a 4-byte record needs 8. The check also keeps hex[2 * i + 1] in
    // range below.
    if (hex.size() != record->size() * 2) {
        *error = "size want=" + std::to_string(record->size() * 2) + " got=" + std::to_string(hex.size());
        return false;
    }
    // Digits go into a separate buffer, so a bad one halfway leaves the record untouched.
    std::vector<uint8_t> bytes(record->size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            *error = "not hex";
            return false;
        }
        // The digits 4 and f give 4 << 4 | 15 = 0x4F.
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    *record = std::move(bytes);
    return true;
}

}  // namespace sim
