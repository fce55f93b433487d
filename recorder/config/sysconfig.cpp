/*
 * Converts the configuration record between its wire bytes and the struct through one table of
 * offsets. EncodeSysConfig runs the table with a FieldWriter and DecodeSysConfig runs it with a
 * FieldReader, so both directions visit the same fields at the same places. A field added or moved
 * in MapSysConfig therefore changes reading and writing together. The table checks no values:
 * marker, ranges and text terminators pass through as they stand.
 */
#include "recorder/config/sysconfig.h"

#include "recorder/config/field_io.h"

namespace korvex {
namespace {

// Period is deduced as const RECPERIOD when encoding and as plain RECPERIOD when decoding, so one
// body serves both. It covers nine bytes, which is the stride kRecPeriodSize that callers step by.
template <class Io, class Period>
void MapPeriod(Io& io, size_t at, Period& p) {
    io.u8(at + 0, p.start_hour);
    io.u8(at + 1, p.start_minute);
    io.raw(at + 2, p.reserved1);
    io.u8(at + 4, p.end_hour);
    io.u8(at + 5, p.end_minute);
    io.raw(at + 6, p.reserved2);
    io.u8(at + 8, p.off);
}

// Offsets are byte positions in the record, not in the struct, so compiler padding in DVRSYSCONFIG
// has no effect on the wire form. Reserved fields have to stay in the table, or their bytes would
// be lost on a decode and encode.
template <class Io, class Config>
void MapSysConfig(Io& io, Config& c) {
    io.u32(0x0000, c.marker);
    io.raw(0x0004, c.reserved);

    io.u16(0x0008, c.system_id);
    io.u16(0x000A, c.sequence_dwell);
    io.u16(0x000C, c.cover_type);
    io.u16(0x000E, c.auto_record);
    io.u16(0x0010, c.video_standard);
    io.u16(0x0012, c.key_lock_time);
    io.u16(0x0014, c.alarm_beep);
    io.u16(0x0016, c.record_ahead);
    io.u16(0x0018, c.manual_quality);
    io.u16(0x001A, c.screen_display);
    io.u16(0x001C, c.key_frame_interval);
    io.u16(0x001E, c.vga_resolution);
    io.u16(0x0020, c.video_switch_output);
    io.u16(0x0022, c.language);
    io.u16(0x0024, c.segment_minutes);
    io.u16(0x0026, c.rate_changeable);
    io.u16(0x0028, c.frame_rate);
    io.u16(0x002A, c.explicit_alarm);
    io.u8(0x002C, c.alarm_contact_type);
    io.u8(0x002D, c.playback_filter);

    io.raw(0x002E, c.ip);
    io.raw(0x0032, c.netmask);
    io.raw(0x0036, c.gateway);
    io.u16(0x003A, c.server_port);
    io.u8(0x003C, c.transport);
    io.raw(0x003D, c.alarm_centre_ip);
    io.u8(0x0041, c.alarm_centre_reporting);
    io.u16(0x0042, c.alarm_centre_port);
    io.u8(0x0044, c.link_speed);
    io.u8(kSysBaudRate, c.baud_rate);

    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& ch = c.channels[i];
        // Channel 15 starts at 0x46 + 24 * 15 = 0x1AE and ends at 0x1C6, where the timer blocks
        // begin.
        const size_t at = kSysChannelBlocks + kChannelBlockSize * i;
        io.u8(at + 0x00, ch.audio);
        io.u8(at + 0x01, ch.ptz_connected);
        io.u8(at + 0x02, ch.ptz_protocol);
        io.u8(at + 0x03, ch.brightness);
        io.u8(at + 0x04, ch.contrast);
        io.u8(at + 0x05, ch.colour);
        io.u8(at + 0x06, ch.saturation);
        io.raw(at + 0x07, ch.reserved1);
        io.u8(at + 0x09, ch.enabled);
        io.u8(at + 0x0A, ch.reserved2);
        io.u8(at + 0x0B, ch.noise_reduction);
        io.u8(at + 0x0C, ch.days_kept);
        // The eleven bytes fill the block to 24. They are mapped raw, so a terminator is not
        // guaranteed after a decode; FieldText stops at the field's end for that reason.
        io.raw(at + 0x0D, ch.name);
    }

    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& t = c.timers[i];
        const size_t at = kSysTimerBlocks + kTimerBlockSize * i;
        io.u8(at + 0, t.quality);
        io.u8(at + 1, t.frame_rate);
        io.u8(at + 2, t.frame_mode);
        // Three bytes and 16 periods of 9 make the 147 of the block. Period 5 (day 2, k 1) lies at
        // 3 + 45 = 48.
        for (size_t k = 0; k < 16; ++k) MapPeriod(io, at + 3 + kRecPeriodSize * k, t.periods[k]);
    }

    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& a = c.alarm_inputs[i];
        const size_t at = kSysAlarmBlocks + kAlarmBlockSize * i;
        io.u16(at + 0x00, a.alarm_time);
        io.u16(at + 0x02, a.record_time);
        io.u16(at + 0x04, a.ptz_action);
        io.u8(at + 0x06, a.output_port);
        io.u8(at + 0x07, a.quality);
        io.u8(at + 0x08, a.reserved);
        io.u8(at + 0x09, a.frame_rate);
        io.u8(at + 0x0A, a.frame_mode);
        MapPeriod(io, at + 0x0B, a.periods[0]);
        MapPeriod(io, at + 0x14, a.periods[1]);
    }

    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& m = c.motion[i];
        const size_t at = kSysMotionBlocks + kMotionBlockSize * i;
        io.u16(at + 0x00, m.alarm_time);
        io.u16(at + 0x02, m.record_time);
        io.u16(at + 0x04, m.ptz_action);
        io.u8(at + 0x06, m.output_port);
        io.u8(at + 0x07, m.sensitivity);
        io.u8(at + 0x08, m.quality);
        io.u8(at + 0x09, m.frame_rate);
        io.u8(at + 0x0A, m.frame_mode);
        // Twelve rows of two bytes run from 0x0B up to 0x23, where the first period starts.
        for (size_t r = 0; r < 12; ++r) io.u16(at + 0x0B + 2 * r, m.area.rows[r]);
        MapPeriod(io, at + 0x23, m.periods[0]);
        MapPeriod(io, at + 0x2C, m.periods[1]);
    }

    io.raw(kSysPasswords + 0, c.viewer_password);
    io.raw(kSysPasswords + 7, c.operator_password);
    io.raw(kSysPasswords + 14, c.admin_password);

    // Each table holds a live and a playback byte per channel, side by side: channel 3 has its
    // operator rights at 0x1031 and 0x1032.
    for (size_t i = 0; i < kConfigChannels; ++i) {
        io.u8(kSysOperatorRights + 2 * i, c.operator_rights[i].live);
        io.u8(kSysOperatorRights + 2 * i + 1, c.operator_rights[i].playback);
        io.u8(kSysViewerRights + 2 * i, c.viewer_rights[i].live);
        io.u8(kSysViewerRights + 2 * i + 1, c.viewer_rights[i].playback);
    }

    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& a = c.cover[i];
        const size_t at = kSysCoverAreas + kCoverAreaSize * i;
        io.u8(at + 0, a.active);
        io.u16(at + 1, a.x);
        io.u16(at + 3, a.y);
        io.u16(at + 5, a.width);
        io.u16(at + 7, a.height);
    }
}

// Worked out: 4203 + 16 * 9 = 4347. Only the last block's end enters the sum, so a change to an
// earlier offset needs its neighbours checked by hand.
static_assert(kSysCoverAreas + kConfigChannels * kCoverAreaSize == kSysConfigSize,
              "the blocks fill the record without gaps");

}  // namespace

// The array bound in the parameter is not enforced by the language: out is a plain pointer, and
// the caller must provide kSysConfigSize bytes.
void EncodeSysConfig(const DVRSYSCONFIG& config, uint8_t out[kSysConfigSize]) {
    detail::FieldWriter w(out);
    MapSysConfig(w, config);
}

bool DecodeSysConfig(const uint8_t* in, size_t n, DVRSYSCONFIG* config) {
    // A refusal leaves config untouched. Bytes beyond the record's size are ignored, and true says
    // nothing of the marker, which HasConfigMarker tests.
    if (in == nullptr || config == nullptr || n < kSysConfigSize) return false;
    detail::FieldReader r(in);
    MapSysConfig(r, *config);
    return true;
}

}  // namespace korvex
