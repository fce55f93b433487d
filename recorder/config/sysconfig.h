// DVRSYSCONFIG: the recorder's system configuration record, 4347 bytes on the
// wire with big-endian fields. The program works on the host-order struct
// below; EncodeSysConfig/DecodeSysConfig are the only way in and out, and
// every byte of the record (reserved ones too) survives a decode and encode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

constexpr size_t kSysConfigSize = 4347;
constexpr uint32_t kSysConfigMarker = 0x55AAAA55;  // first 32 bits of a valid record
constexpr size_t kConfigChannels = 16;               // blocks of each kind in the record

// Block offsets in the record.
constexpr size_t kSysSystemBlock = 0x0008;
constexpr size_t kSysNetworkBlock = 0x002E;
constexpr size_t kSysBaudRate = 0x0045;
constexpr size_t kSysChannelBlocks = 0x0046;  // 16 x 24
constexpr size_t kSysTimerBlocks = 0x01C6;    // 16 x 147
constexpr size_t kSysAlarmBlocks = 0x0AF6;    // 16 x 29
constexpr size_t kSysMotionBlocks = 0x0CC6;   // 16 x 53
constexpr size_t kSysPasswords = 0x1016;      // 3 x 7
constexpr size_t kSysOperatorRights = 0x102B; // 16 x 2
constexpr size_t kSysViewerRights = 0x104B;   // 16 x 2
constexpr size_t kSysCoverAreas = 0x106B;     // 16 x 9
constexpr size_t kChannelBlockSize = 24;
constexpr size_t kTimerBlockSize = 147;
constexpr size_t kAlarmBlockSize = 29;
constexpr size_t kMotionBlockSize = 53;
constexpr size_t kRecPeriodSize = 9;
constexpr size_t kCoverAreaSize = 9;

// Yes/no choices in both records: 0 means yes, 1 means no.
constexpr uint8_t kYes = 0;
constexpr uint8_t kNo = 1;

// One period of a schedule.
struct RECPERIOD {
    uint8_t start_hour = 0;
    uint8_t start_minute = 0;
    uint8_t reserved1[2] = {};
    uint8_t end_hour = 0;
    uint8_t end_minute = 0;
    uint8_t reserved2[2] = {};
    uint8_t off = 0;  // 0 period in force, 1 off
};

// Timer recording of one channel.
struct TIMERRECCONFIG {
    uint8_t quality = 0;     // 0..4
    uint8_t frame_rate = 0;  // 0 full .. 4 sixteenth
    uint8_t frame_mode = 0;  // 0 fixed, 1 variable
    RECPERIOD periods[16];   // period 2d+k: k-th period of day d (0 Sunday .. 6 Saturday, 7 every day)
};

// Recording on one alarm input.
struct ALARMINCONFIG {
    uint16_t alarm_time = 0;   // seconds
    uint16_t record_time = 0;  // seconds
    uint16_t ptz_action = 0;
    uint8_t output_port = 0;   // 0 none, 1..4
    uint8_t quality = 0;
    uint8_t reserved = 0;
    uint8_t frame_rate = 0;
    uint8_t frame_mode = 0;
    RECPERIOD periods[2];
};

// Motion detection area: 12 rows of 16 cells, column 0 in the most
// significant bit.
struct MOTIONMASK {
    uint16_t rows[12] = {};
};

// Recording on motion detection of one channel.
struct MOTIONRECCONFIG {
    uint16_t alarm_time = 0;
    uint16_t record_time = 0;
    uint16_t ptz_action = 0;
    uint8_t output_port = 0;
    uint8_t sensitivity = 0;   // 0..99
    uint8_t quality = 0;
    uint8_t frame_rate = 0;
    uint8_t frame_mode = 0;
    MOTIONMASK area;
    RECPERIOD periods[2];
};

// Privacy mask rectangle of one channel in a 352 x 288 picture.
struct COVERAREA {
    uint8_t active = 0;  // yes/no
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Camera settings of one channel.
struct CHANNELCONFIG {
    uint8_t audio = 0;          // 0 recorded with the channel, 1 none
    uint8_t ptz_connected = 0;  // yes/no
    uint8_t ptz_protocol = 0;   // 0..14
    uint8_t brightness = 0;     // 0..99
    uint8_t contrast = 0;
    uint8_t colour = 0;
    uint8_t saturation = 0;
    uint8_t reserved1[2] = {};
    uint8_t enabled = 0;        // yes/no
    uint8_t reserved2 = 0;
    uint8_t noise_reduction = 0;  // 0 least, 1 normal, 2 most
    uint8_t days_kept = 0;        // 0..200
    char name[11] = {};           // up to 10 characters, NUL-terminated
};

// What operators and viewers may do with one channel (0 allowed, 1 refused).
struct CHANNELRIGHTS {
    uint8_t live = 0;
    uint8_t playback = 0;
};

struct DVRSYSCONFIG {
    uint32_t marker = 0;
    uint8_t reserved[4] = {};

    // System block.
    uint16_t system_id = 0;
    uint16_t sequence_dwell = 0;       // seconds
    uint16_t cover_type = 0;           // 0 automatic, 1 manual
    uint16_t auto_record = 0;          // yes/no
    uint16_t video_standard = 0;       // 0 PAL, 1 NTSC
    uint16_t key_lock_time = 0;        // seconds
    uint16_t alarm_beep = 0;           // yes/no
    uint16_t record_ahead = 0;         // yes/no
    uint16_t manual_quality = 0;       // 0..4
    uint16_t screen_display = 0;       // 0 all, 1 no name, 2 nothing, 3 automatic
    uint16_t key_frame_interval = 0;
    uint16_t vga_resolution = 0;       // 0 800 x 600, 1 1024 x 768
    uint16_t video_switch_output = 0;  // 0..3
    uint16_t language = 0;             // 0..6
    uint16_t segment_minutes = 0;      // 2..240
    uint16_t rate_changeable = 0;      // yes/no
    uint16_t frame_rate = 0;           // 0 full .. 4 sixteenth
    uint16_t explicit_alarm = 0;       // yes/no
    uint8_t alarm_contact_type = 0;    // 0 normally open, 1 normally closed
    uint8_t playback_filter = 0;       // 0..9

    // Network block; addresses first byte = a of a.b.c.d.
    uint8_t ip[4] = {};
    uint8_t netmask[4] = {};
    uint8_t gateway[4] = {};
    uint16_t server_port = 0;
    uint8_t transport = 0;             // 0 TCP, 1 UDP, 2 multicast
    uint8_t alarm_centre_ip[4] = {};
    uint8_t alarm_centre_reporting = 0;  // 0 enabled, 1 disabled
    uint16_t alarm_centre_port = 0;
    uint8_t link_speed = 0;            // 0 automatic .. 4 100 Mbit full duplex

    uint8_t baud_rate = 0;             // 0 1200 .. 4 19200 bit/s

    CHANNELCONFIG channels[kConfigChannels];
    TIMERRECCONFIG timers[kConfigChannels];
    ALARMINCONFIG alarm_inputs[kConfigChannels];
    MOTIONRECCONFIG motion[kConfigChannels];

    char viewer_password[7] = {};
    char operator_password[7] = {};
    char admin_password[7] = {};

    CHANNELRIGHTS operator_rights[kConfigChannels];
    CHANNELRIGHTS viewer_rights[kConfigChannels];

    COVERAREA cover[kConfigChannels];
};

// Period k (0, 1) of day d (0 Sunday .. 6 Saturday, 7 every day).
inline RECPERIOD& TimerPeriod(TIMERRECCONFIG& t, int day, int k) { return t.periods[2 * day + k]; }

// Cells of a motion area: column 0..15, row 0..11; others are never set.
inline bool MaskCell(const MOTIONMASK& m, int column, int row) {
    return column >= 0 && column < 16 && row >= 0 && row < 12 && (m.rows[row] & (0x8000u >> column)) != 0;
}
inline void SetMaskCell(MOTIONMASK& m, int column, int row, bool on) {
    if (column < 0 || column >= 16 || row < 0 || row >= 12) return;
    const uint16_t bit = uint16_t(0x8000u >> column);
    m.rows[row] = uint16_t(on ? m.rows[row] | bit : m.rows[row] & ~bit);
}

void EncodeSysConfig(const DVRSYSCONFIG& config, uint8_t out[kSysConfigSize]);
// False when fewer than 4347 bytes are given.
bool DecodeSysConfig(const uint8_t* in, size_t n, DVRSYSCONFIG* config);

inline bool HasConfigMarker(const DVRSYSCONFIG& config) { return config.marker == kSysConfigMarker; }

// Fixed-width text fields: the text ends at the first NUL or at the field's
// end. Setting one keeps at most width - 1 characters, ends them with a NUL and
// zeroes the rest, so no tail of an older text stays behind the terminator.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}
template <size_t N>
void SetFieldText(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
}

}  // namespace korvex
