// The Kestrum records as Dorrak reads them: fields at fixed byte offsets,
// little-endian, read byte by byte (one layout on both targets).
#pragma once
#include <cstdint>

namespace dorrak {

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct DiskInfo {
    int32_t sessions = 0;
    uint32_t used_sectors = 0;
    uint32_t total_sectors = 0;
    uint32_t sector_size = 0;
};

struct SessionInfo {
    DateTime backup, begin, end;
    uint32_t file_count = 0;
    uint32_t sectors = 0;
};

struct FileInfo {
    DateTime start, end;
    uint32_t channel = 0;
    uint32_t type = 0;
    uint32_t quality = 0;
    uint32_t audio = 0;
    uint16_t standard = 0;
    uint16_t resolution = 0;
    uint32_t frame_rate = 0;
    uint32_t size = 0;
};

DiskInfo ReadDisk(const void* record);
SessionInfo ReadSession(const void* record);
FileInfo ReadFile(const void* record);

// Dorrak's sector buffers hold 2048 bytes; a disk with larger sectors, or
// none, cannot be read.
constexpr uint32_t kSectorBufferSize = 2048;
inline bool SectorSizeUsable(uint32_t size) { return size > 0 && size <= kSectorBufferSize; }

// Sessions and files are addressed by 16 bits each in a list row's data.
constexpr uint32_t kMaxSessions = 65536;
constexpr uint32_t kMaxFiles = 65536;
inline uint32_t RowData(uint32_t session, uint32_t file) { return session << 16 | (file & 0xFFFF); }
inline uint32_t RowSession(uint32_t data) { return data >> 16; }
inline uint32_t RowFile(uint32_t data) { return data & 0xFFFF; }

}  // namespace dorrak
