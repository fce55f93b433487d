#include "usbreader/core/records.h"

namespace dorrak {
namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

DateTime Time(const uint8_t* p) {
    DateTime t;
    t.year = U16(p);
    t.month = p[2];
    t.day = p[3];
    t.hour = p[4];
    t.minute = p[5];
    t.second = p[6];
    return t;
}

}  // namespace

DiskInfo ReadDisk(const void* record) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    DiskInfo d;
    d.sessions = int32_t(U32(p + 8));
    d.used_sectors = U32(p + 12);
    d.total_sectors = U32(p + 20);
    d.sector_size = U32(p + 24);
    return d;
}

SessionInfo ReadSession(const void* record) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    SessionInfo s;
    s.backup = Time(p + 8);
    s.begin = Time(p + 16);
    s.end = Time(p + 24);
    s.file_count = U32(p + 40);
    s.sectors = U32(p + 44);
    return s;
}

FileInfo ReadFile(const void* record) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    FileInfo f;
    f.start = Time(p + 8);  // the date, then the time at 12
    f.end = Time(p + 16);
    f.channel = U32(p + 24);
    f.type = U32(p + 28);
    f.quality = U32(p + 32);
    f.audio = U32(p + 36);
    f.standard = U16(p + 40);
    f.resolution = U16(p + 42);
    f.frame_rate = U32(p + 44);
    f.size = U32(p + 48);
    return f;
}

}  // namespace dorrak
