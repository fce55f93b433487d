// DVRRECCONFIG: the recorder's second configuration record, 518 bytes on the
// wire with big-endian fields; host order in the struct below, always written
// back in network order, so writing it twice sends the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "recorder/config/sysconfig.h"

namespace korvex {

constexpr size_t kRecConfigSize = 518;
constexpr size_t kRecPtzEntries = 0x016;       // 16 x 11
constexpr size_t kRecRecordMasks = 0x0C6;      // 16 x u16
constexpr size_t kRecAlarmInputTypes = 0x0E6;  // u16
constexpr size_t kPtzEntrySize = 11;

struct PTZENTRY {
    uint8_t connected = 0;   // yes/no
    uint8_t baud_rate = 0;   // 0 1200 .. 4 19200 bit/s
    uint8_t parity = 0;      // 0..2
    uint8_t protocol = 0;    // line of the protocol name in the PTZ protocol list
    uint8_t address = 0;     // 1..255
    uint8_t speed = 0;       // 0..2 (speeds 1 to 3)
    uint8_t v_reverse = 0;   // yes/no
    uint8_t h_reverse = 0;   // yes/no
    uint8_t continuous = 0;  // yes/no
    uint8_t reserved[2] = {};
};

struct DVRRECCONFIG {
    uint8_t video_users = 0;           // 0..24
    uint8_t alarm_output = 0;          // 0..4
    uint8_t occlusion_detection = 0;   // yes/no
    uint8_t occlusion_sensitivity = 0; // two decimal digits
    uint8_t disk_error_report = 0;     // yes/no
    uint8_t reserved1[17] = {};
    PTZENTRY ptz[kConfigChannels];
    // Channels recorded when alarm input i fires: bit k = channel k + 1.
    uint16_t record_masks[kConfigChannels] = {};
    // Bit i: type of alarm input i + 1, 0 normally open, 1 normally closed.
    uint16_t alarm_input_types = 0;
    uint8_t reserved2[286] = {};
};

// Type of alarm input i (0..15): true for normally closed.
inline bool AlarmInputClosed(const DVRRECCONFIG& c, int input) {
    return input >= 0 && input < 16 && (c.alarm_input_types & (1u << input)) != 0;
}
inline void SetAlarmInputClosed(DVRRECCONFIG& c, int input, bool closed) {
    if (input < 0 || input >= 16) return;
    const uint16_t bit = uint16_t(1u << input);
    c.alarm_input_types = uint16_t(closed ? c.alarm_input_types | bit : c.alarm_input_types & ~bit);
}

void EncodeRecConfig(const DVRRECCONFIG& config, uint8_t out[kRecConfigSize]);
// False when fewer than 518 bytes are given.
bool DecodeRecConfig(const uint8_t* in, size_t n, DVRRECCONFIG* config);

}  // namespace korvex
