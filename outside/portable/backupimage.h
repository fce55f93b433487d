// The backup image file that the Kestrum stand-in reads in place of a USB
// backup disk. Little-endian, written and read byte by byte:
//
//   header (36 bytes): magic "KSTI", version, sector size, total sectors,
//     used sectors, session count, unreadable-sector count, offset of the
//     sector data, reserved (each 32 bits)
//   sessions: backup, begin and end date-time (8 bytes each), file count,
//     sectors used, number of file records that follow (32 bits each) and
//     those file records: start and end date-time, channel, type, quality,
//     audio (32 bits each), video standard, resolution (16 bits each),
//     frame-rate code, size, first sector, sector count (32 bits each)
//   unreadable sectors: disk sector numbers (32 bits each)
//   sector data from its offset: sector n of the disk at offset + n x size
//
// A date-time is year (16 bits), month, day, hour, minute, second, 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace backupimage {

constexpr uint8_t kMagic[4] = {'K', 'S', 'T', 'I'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 36;
constexpr size_t kDateTimeSize = 8;
constexpr size_t kSessionSize = 3 * kDateTimeSize + 12;
constexpr size_t kFileSize = 2 * kDateTimeSize + 4 * 4 + 2 * 2 + 4 * 4;
// Offsets of the fields that clearing rewrites.
constexpr size_t kUsedSectorsOffset = 16;
constexpr size_t kSessionCountOffset = 20;

struct DateTime {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct FileEntry {
    DateTime start, end;
    uint32_t channel = 0;
    uint32_t type = 0;
    uint32_t quality = 0;
    uint32_t audio = 0;
    uint16_t standard = 0;
    uint16_t resolution = 0;
    uint32_t frame_rate = 0;
    uint32_t size = 0;
    uint32_t first_sector = 0;
    uint32_t sector_count = 0;
};

struct Session {
    DateTime backup, begin, end;
    uint32_t file_count = 0;  // as the disk states it; need not match files.size()
    uint32_t sectors = 0;
    std::vector<FileEntry> files;
};

struct Image {
    uint32_t sector_size = 512;
    uint32_t total_sectors = 0;
    uint32_t used_sectors = 0;
    std::vector<Session> sessions;
    std::vector<uint32_t> unreadable;
    uint32_t data_offset = 0;  // filled by Encode / Decode
};

// Header and tables; sets image->data_offset to their length. The sector data
// follows.
std::vector<uint8_t> EncodeTables(Image* image);

// Reads up to n bytes at a file offset; returns how many it placed.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* dst, size_t n)>;

// `read` fetched `block` bytes at a time: the small reads in order that
// DecodeTables makes are answered from the last block. A read never places
// more than was asked for, nor more than `read` gave.
ReadAt Buffered(ReadAt read, size_t block);

// Reads header and tables through `read`, checking every count against what
// can be read. False with *error set on a bad or cut image.
bool DecodeTables(const ReadAt& read, Image* image, std::string* error);

// The header with no sessions and no used sectors (what clearing leaves).
void ClearHeader(uint8_t header[kHeaderSize]);

}  // namespace backupimage
