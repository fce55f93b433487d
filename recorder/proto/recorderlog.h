// What the recorder tells about itself: its version text (DVRINFO, 64 bytes)
// and its run and alarm logs (a 4-byte count block, then 32-byte LOGRECORDs).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/proto/dvrtime.h"

namespace proto {

constexpr size_t kDvrInfoSize = 64;
constexpr size_t kLogCountBlockSize = 4;
constexpr size_t kLogRecordSize = 32;
constexpr size_t kLogTextSize = 24;

// The text up to the first NUL byte, or all 64 bytes when there is none.
std::string DvrInfoText(const uint8_t in[kDvrInfoSize]);
// The text cut to 64 bytes, zero-padded.
void EncodeDvrInfo(const std::string& text, uint8_t out[kDvrInfoSize]);

// The number of records that follow (the first u16, big-endian).
uint16_t DecodeLogCount(const uint8_t in[kLogCountBlockSize]);
void EncodeLogCount(uint16_t count, uint8_t out[kLogCountBlockSize]);

struct LOGRECORD {
    DVRTIME time;      // big-endian year
    std::string text;  // at most 24 bytes
};

void EncodeLogRecord(const LOGRECORD& r, uint8_t out[kLogRecordSize]);
void DecodeLogRecord(const uint8_t in[kLogRecordSize], LOGRECORD* r);
// "YYYY-MM-DD hh:mm:ss" as the log grids show it.
std::string LogTimeText(const DVRTIME& t);

}  // namespace proto
