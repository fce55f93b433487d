// The two command blocks another program leaves in named shared memory for
// Korvex: a live view to open or close under the caller's key, and one
// external switch of a recorder to set. Little-endian, texts NUL-terminated
// within their 32-byte fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace proto {

constexpr size_t kMonitorCommandSize = 80;
constexpr size_t kSwitchCommandSize = 76;
constexpr char kMonitorMailboxName[] = "ReceiveCommandR620.dat";
constexpr char kSwitchMailboxName[] = "ReceiveCommandR840.dat";
// A text field holds 31 characters and its terminator.
constexpr size_t kMailboxTextField = 32;

enum MonitorAction : int32_t { kMonitorClose = 0, kMonitorOpen = 1 };  // any other value: close all

struct MONITORCOMMAND {
    int32_t channel = 0;
    std::string password;
    std::string host;
    uint16_t port = 0;
    int32_t command = 0;
    int32_t key = 0;
};

struct SWITCHCOMMAND {
    std::string password;
    std::string host;
    uint16_t port = 0;
    uint8_t switch_number = 0;
    uint8_t state = 0;
};

// False (and *out untouched) when fewer than the block's bytes are given.
bool DecodeMonitorCommand(const uint8_t* in, size_t n, MONITORCOMMAND* out);
bool DecodeSwitchCommand(const uint8_t* in, size_t n, SWITCHCOMMAND* out);
// The blocks as the other program writes them; texts longer than 31
// characters are written unterminated over the whole field.
void EncodeMonitorCommand(const MONITORCOMMAND& c, uint8_t out[kMonitorCommandSize]);
void EncodeSwitchCommand(const SWITCHCOMMAND& c, uint8_t out[kSwitchCommandSize]);

}  // namespace proto
