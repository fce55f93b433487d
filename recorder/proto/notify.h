// Status reports (DVRNOTIFY) that a recorder sends to a client's listener: a
// header datagram of at most 64 bytes naming the report type, then the
// report's own datagrams. Every decoder checks the datagram's size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace proto {

constexpr size_t kNotifyDatagramMax = 64;
constexpr size_t kNotifyHeaderSize = 4;
constexpr size_t kNotifyCountSize = 2;      // count and alarm-mask datagrams
constexpr size_t kNotifyChannelSize = 10;   // channel record, 10..64 bytes
constexpr size_t kNotifyUserSize = 12;      // user record, 12..64 bytes
constexpr size_t kNotifyDiskSize = 8;
constexpr size_t kNotifyRunLogTextOffset = 12;

struct NOTIFY_CHANNEL {
    uint32_t channel = 0;  // from 0
    uint16_t signal = 0;   // 0..1
    uint16_t state = 0;    // 0..3
    uint16_t event = 0;    // 0..4, meaningful when state is 1
};

struct NOTIFY_RUNLOG {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string text;
};

struct NOTIFY_USER {
    uint16_t privilege = 0;  // 0..3
    uint8_t address[4] = {};  // first byte first
    uint16_t user_type = 0;  // 0..5
    uint32_t login_time = 0;  // LONG_TIME
};

struct NOTIFY_DISK {
    uint32_t used_percent = 0;
    uint32_t capacity_mb = 0;
};

// Header datagram: reserved word 0 and the report type (0x1078..0x107C).
void EncodeNotifyHeader(uint16_t type, uint8_t out[kNotifyHeaderSize]);
// False below 4 bytes or above 64.
bool DecodeNotifyType(const uint8_t* in, size_t n, uint16_t* type);
bool IsNotifyType(uint16_t type);

// Count (0x1078, 0x107B) or input mask (0x1079) datagram: exactly 2 bytes.
void EncodeNotifyWord(uint16_t value, uint8_t out[kNotifyCountSize]);
bool DecodeNotifyWord(const uint8_t* in, size_t n, uint16_t* value);

void EncodeNotifyChannel(const NOTIFY_CHANNEL& c, uint8_t out[kNotifyChannelSize]);
bool DecodeNotifyChannel(const uint8_t* in, size_t n, NOTIFY_CHANNEL* c);

// The run-log report is one header datagram: writes 12 + text + NUL bytes
// (the text cut to fit 64) and returns the datagram's size.
size_t EncodeNotifyRunLog(const NOTIFY_RUNLOG& r, uint8_t out[kNotifyDatagramMax]);
// The text ends at its NUL or, when unterminated, at the datagram's end.
bool DecodeNotifyRunLog(const uint8_t* in, size_t n, NOTIFY_RUNLOG* r);

void EncodeNotifyUser(const NOTIFY_USER& u, uint8_t out[kNotifyUserSize]);
bool DecodeNotifyUser(const uint8_t* in, size_t n, NOTIFY_USER* u);

void EncodeNotifyDisk(const NOTIFY_DISK& d, uint8_t out[kNotifyDiskSize]);
bool DecodeNotifyDisk(const uint8_t* in, size_t n, NOTIFY_DISK* d);

}  // namespace proto
