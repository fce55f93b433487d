// STREAM_FILE_INFO: the recording parameters of one stream file, shared with
// every host that passes its address to the control as a 32-bit integer.
// Natural alignment, so the offsets are those of the hosts' declaration.
#pragma once
#include <cstddef>
#include <cstdint>

namespace quillon {

struct InfoDate {
    uint16_t year;
    uint8_t month;
    uint8_t day;
};
struct InfoTime {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

struct STREAM_FILE_INFO {
    uint32_t reserved;  // never written
    InfoDate start_date;
    InfoTime start_time;
    InfoDate end_date;
    InfoTime end_time;
    int32_t channel;       // channel number in the name minus 1
    int32_t quality;       // 0..15
    int32_t record_type;   // 0 manual, 1 alarm, 2 timed
    int32_t audio;         // 1 with audio frames
    int32_t frame_rate;    // 0 full rate .. 4 sixteenth
    int32_t video_standard;  // 0 PAL, 1 NTSC
    int32_t resolution;    // 0 352 wide, 1 704 wide
};
static_assert(offsetof(STREAM_FILE_INFO, start_date) == 4, "start date at 4");
static_assert(offsetof(STREAM_FILE_INFO, start_time) == 8, "start time at 8");
static_assert(offsetof(STREAM_FILE_INFO, end_date) == 12, "end date at 12");
static_assert(offsetof(STREAM_FILE_INFO, end_time) == 16, "end time at 16");
static_assert(offsetof(STREAM_FILE_INFO, channel) == 20, "channel at 20");
static_assert(offsetof(STREAM_FILE_INFO, resolution) == 44, "resolution at 44");
static_assert(sizeof(STREAM_FILE_INFO) == 48, "STREAM_FILE_INFO is 48 bytes");

// The bytes a fill writes: everything after the reserved word.
constexpr size_t kInfoFilledOffset = 4;
constexpr size_t kInfoSize = sizeof(STREAM_FILE_INFO);

}  // namespace quillon
