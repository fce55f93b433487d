// ALARM_REPORT: the one-datagram status and alarm reports a recorder sends to
// an alarm centre's own port (not the header-and-records form of the client's
// listener). Big-endian fields at fixed offsets, no length field: every field
// is read against the received length, nothing beyond it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace proto {

constexpr size_t kAlarmReportMax = 64;        // a longer datagram is not a report
constexpr size_t kAlarmChannelSize = 12;      // 0x1078
constexpr size_t kAlarmInputsSize = 5;        // 0x1079
constexpr size_t kAlarmRunLogTextOffset = 10; // 0x107A: head, then the text
constexpr size_t kAlarmRunLogTextMax = 54;    // with its zero byte
constexpr size_t kAlarmUserSize = 18;         // 0x107B
constexpr size_t kAlarmDiskSize = 10;         // 0x107C
constexpr int kAlarmInputsMax = 16;           // bits of the mask

struct ALARM_CHANNEL {
    uint32_t channel = 0;  // from 0
    uint16_t signal = 0;   // 0..1
    uint16_t state = 0;    // 0..3
    uint16_t event = 0;    // 0..3
};

struct ALARM_INPUTS {
    uint8_t count = 0;   // inputs of the recorder
    uint16_t mask = 0;   // bit k-1: input k active
};

struct ALARM_RUNLOG {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint8_t spare = 0;    // offset 9: carries nothing the centre uses
    std::string text;     // code page 936 bytes as received, without the zero
    bool terminated = false;  // a zero byte ended the text inside the datagram
};

struct ALARM_USER {
    uint16_t counter = 0;    // list counter of the recorder's user listing
    uint16_t id = 0;
    uint16_t privilege = 0;  // 0..3
    uint8_t address[4] = {}; // first octet first
    uint16_t client = 0;     // 0..4
    uint32_t login_time = 0; // LONG_TIME
};

struct ALARM_DISK {
    uint32_t used_percent = 0;
    uint32_t capacity_mb = 0;
};

enum class AlarmDecode {
    kNone,     // empty or over 64 bytes: not read at all
    kUnknown,  // no type word, or a type outside the five
    kShort,    // a known type with fewer bytes than its layout
    kReport,   // decoded; only the member of `type` is meaningful
};

struct ALARM_REPORT {
    uint16_t type = 0;  // 0x1078..0x107C when decoded
    ALARM_CHANNEL channel;
    ALARM_INPUTS inputs;
    ALARM_RUNLOG runlog;
    ALARM_USER user;
    ALARM_DISK disk;
};

AlarmDecode DecodeAlarmReport(const uint8_t* in, size_t n, ALARM_REPORT* r);
// The datagram of r.type (the run-log text followed by its zero byte when
// terminated, cut to the datagram); its size, 0 for an unknown type.
size_t EncodeAlarmReport(const ALARM_REPORT& r, uint8_t out[kAlarmReportMax]);

// Text ids of the codes; "" for a code outside its table.
const char* AlarmSignalTextId(uint16_t code);
const char* AlarmStateTextId(uint16_t code);
const char* AlarmEventTextId(uint16_t code);
const char* AlarmPrivilegeTextId(uint16_t code);
const char* AlarmClientTextId(uint16_t code);

// One input whose state changed between the previous mask and this report's.
struct AlarmInputChange {
    int input = 0;       // from 1
    bool active = false; // became active (else became inactive)
};
// Inputs 1..count in order whose bit differs; inputs above 16 have no bit and
// never change.
std::vector<AlarmInputChange> ChangedAlarmInputs(const ALARM_INPUTS& now, uint16_t previous_mask);

// An input's configured name and its final marker: '-' ignores the input,
// '*' keeps it from sounding the alarm and is removed. "UnConfig", the
// missing-name default, and a name empty after the '*' count as no name.
struct AlarmInputName {
    std::string name;  // empty: no name
    bool ignored = false;
    bool silent = false;
};
AlarmInputName ParseAlarmInputName(const std::string& configured);

// "yyyy-mm-dd hh:nn:ss" of a LONG_TIME (seconds since 2000, every fourth year
// from 2000 a leap year), as a login time is shown.
std::string SecondsSince2000Text(uint32_t seconds);
// "%d-%02d-%02d %02d:%02d:%02d" of a run-log entry's fields as received.
std::string RunLogTimeText(const ALARM_RUNLOG& r);

}  // namespace proto
