/*
 * Converts the recording configuration record between its struct and its 518 wire bytes. Both
 * directions run the same field map, once with a writer and once with a reader, so an offset
 * changed there changes for encoding and decoding together.
 */
#include "recorder/config/recconfig.h"

#include "recorder/config/field_io.h"

namespace korvex {
namespace {

// Config is deduced as const when encoding and non-const when decoding, which lets one body serve
// both. Reserved bytes are mapped as well, so a decoded record encodes back with them intact.
template <class Io, class Config>
void MapRecConfig(Io& io, Config& c) {
    io.u8(0x000, c.video_users);
    io.u8(0x001, c.alarm_output);
    io.u8(0x002, c.occlusion_detection);
    io.u8(0x003, c.occlusion_sensitivity);
    io.u8(0x004, c.disk_error_report);
    io.raw(0x005, c.reserved1);
    for (size_t i = 0; i < kConfigChannels; ++i) {
        auto& e = c.ptz[i];
        // Entry 2 starts at 22 + 11 * 2 = 44, or 0x02C.
        const size_t at = kRecPtzEntries + kPtzEntrySize * i;
        io.u8(at + 0, e.connected);
        io.u8(at + 1, e.baud_rate);
        io.u8(at + 2, e.parity);
        io.u8(at + 3, e.protocol);
        io.u8(at + 4, e.address);
        io.u8(at + 5, e.speed);
        io.u8(at + 6, e.v_reverse);
        io.u8(at + 7, e.h_reverse);
        io.u8(at + 8, e.continuous);
        io.raw(at + 9, e.reserved);
    }
    for (size_t i = 0; i < kConfigChannels; ++i) io.u16(kRecRecordMasks + 2 * i, c.record_masks[i]);
    io.u16(kRecAlarmInputTypes, c.alarm_input_types);
    io.raw(0x0E8, c.reserved2);
}

// 232 + 286 = 518; a changed reserved2 or record size stops the build here.
static_assert(0x0E8 + sizeof(DVRRECCONFIG::reserved2) == kRecConfigSize,
              "the fields fill the record without gaps");

}  // namespace

void EncodeRecConfig(const DVRRECCONFIG& config, uint8_t out[kRecConfigSize]) {
    detail::FieldWriter w(out);
    MapRecConfig(w, config);
}

bool DecodeRecConfig(const uint8_t* in, size_t n, DVRRECCONFIG* config) {
    // The size test precedes the first field read, so a short input leaves *config unchanged.
    if (in == nullptr || config == nullptr || n < kRecConfigSize) return false;
    detail::FieldReader r(in);
    MapRecConfig(r, *config);
    return true;
}

}  // namespace korvex
