/*
 * Converts the tables of a backup image between an Image in memory and little-endian bytes.
 * EncodeTables writes the header, each session followed by its file records, and the list of
 * unreadable sectors; DecodeTables reads them back in the same order, so a field added to one must
 * be added to the other and to the record sizes. Decoding pulls its bytes through a ReadAt
 * callback, which Buffered can wrap to turn many small reads into fewer large ones.
 */
#include "outside/portable/backupimage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace backupimage {
namespace {

class Writer {
public:
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    // Takes 8 bytes: the year in two, five single bytes and a zero filler that Reader::Time skips.
    void Time(const DateTime& t) {
        U16(t.year);
        U8(t.month);
        U8(t.day);
        U8(t.hour);
        U8(t.minute);
        U8(t.second);
        U8(0);
    }
    std::vector<uint8_t> out;
};

// Reads one record's bytes at a time from the running offset.
class Reader {
public:
    explicit Reader(const ReadAt& read) : read_(read) {}
    // Loads the next record and rewinds to its start. The whole record must arrive; on a short
    // read the offset stays put. U8, U16 and U32 check no bounds, so n must cover each field read
    // afterwards.
    bool Take(size_t n) {
        buf_.assign(n, 0);
        pos_ = 0;
        if (read_(offset_, buf_.data(), n) != n) return false;
        offset_ += n;
        return true;
    }
    uint8_t U8() { return buf_[pos_++]; }
    uint16_t U16() {
        uint16_t lo = U8();
        return uint16_t(lo | (uint16_t(U8()) << 8));
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    DateTime Time() {
        DateTime t;
        t.year = U16();
        t.month = U8();
        t.day = U8();
        t.hour = U8();
        t.minute = U8();
        t.second = U8();
        U8();
        return t;
    }
    const uint8_t* bytes() const { return buf_.data(); }
    uint64_t offset() const { return offset_; }

private:
    // Held by reference: the callback must outlive the Reader.
    const ReadAt& read_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0;
    uint64_t offset_ = 0;
};

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

struct Block {
    ReadAt read;
    std::vector<uint8_t> bytes;
    uint64_t at = 0;  // file offset of bytes[0]
    size_t have = 0;  // bytes[0, have) hold the file's bytes from `at`
};

}  // namespace

// Copies of the returned function share one block through the shared_ptr, so they must not run at
// the same time.
ReadAt Buffered(ReadAt read, size_t block) {
    auto b = std::make_shared<Block>();
    b->read = std::move(read);
    b->bytes.resize(std::max<size_t>(block, 1));
    return [b](uint64_t offset, uint8_t* dst, size_t n) -> size_t {
        // The first test guards the unsigned subtractions. With bytes 0 to 4095 held, 10 bytes at
        // 4090 are not inside, as only 6 are left, and a larger block is refilled from 4090.
        const bool inside = offset >= b->at && offset - b->at <= b->have && n <= b->have - (offset - b->at);
        if (!inside) {
            // A request at least as large as the block goes straight to `dst` and leaves the block
            // as it was.
            if (n >= b->bytes.size()) return std::min(b->read(offset, dst, n), n);
            b->at = offset;
            b->have = std::min(b->read(offset, b->bytes.data(), b->bytes.size()), b->bytes.size());
        }
        // Fewer than n bytes come back when the refill itself fell short, as at the end of the
        // file.
        const size_t k = std::min<uint64_t>(n, b->have - std::min<uint64_t>(offset - b->at, b->have));
        std::memcpy(dst, b->bytes.data() + (offset - b->at), k);
        return k;
    };
}

std::vector<uint8_t> EncodeTables(Image* image) {
    Writer w;
    for (uint8_t b : kMagic) w.U8(b);
    w.U32(kVersion);
    w.U32(image->sector_size);
    w.U32(image->total_sectors);
    w.U32(image->used_sectors);
    w.U32(uint32_t(image->sessions.size()));
    w.U32(uint32_t(image->unreadable.size()));
    w.U32(0);  // data offset, set below
    w.U32(0);
    for (const Session& s : image->sessions) {
        w.Time(s.backup);
        w.Time(s.begin);
        w.Time(s.end);
        w.U32(s.file_count);
        w.U32(s.sectors);
        w.U32(uint32_t(s.files.size()));
        for (const FileEntry& f : s.files) {
            w.Time(f.start);
            w.Time(f.end);
            w.U32(f.channel);
            w.U32(f.type);
            w.U32(f.quality);
            w.U32(f.audio);
            w.U16(f.standard);
            w.U16(f.resolution);
            w.U32(f.frame_rate);
            w.U32(f.size);
            w.U32(f.first_sector);
            w.U32(f.sector_count);
        }
    }
    for (uint32_t u : image->unreadable) w.U32(u);
    image->data_offset = uint32_t(w.out.size());
    PutU32(&w.out[32 - 4], image->data_offset);
    // A member is not moved implicitly on return, so the explicit move avoids copying the buffer.
    return std::move(w.out);
}

// Resets the image first, so after a failure it holds what was read up to that point.
bool DecodeTables(const ReadAt& read, Image* image, std::string* error) {
    Reader r(read);
    *image = Image();
    if (!r.Take(kHeaderSize)) {
        *error = "the header is cut short";
        return false;
    }
    if (std::memcmp(r.bytes(), kMagic, sizeof kMagic) != 0) {
        *error = "not a backup image";
        return false;
    }
    for (size_t i = 0; i < sizeof kMagic; ++i) r.U8();
    if (r.U32() != kVersion) {
        *error = "unknown image version";
        return false;
    }
    image->sector_size = r.U32();
    image->total_sectors = r.U32();
    image->used_sectors = r.U32();
    const uint32_t sessions = r.U32();
    const uint32_t unreadable = r.U32();
    image->data_offset = r.U32();
    // Records are read one at a time, so a count larger than the file only
    // runs into its end.
    for (uint32_t i = 0; i < sessions; ++i) {
        // The fields below use 3 * 8 + 3 * 4 = 36 bytes.
        if (!r.Take(kSessionSize)) {
            *error = "session " + std::to_string(i) + " is cut short";
            return false;
        }
        Session s;
        s.backup = r.Time();
        s.begin = r.Time();
        s.end = r.Time();
        s.file_count = r.U32();
        s.sectors = r.U32();
        const uint32_t records = r.U32();
        for (uint32_t k = 0; k < records; ++k) {
            if (!r.Take(kFileSize)) {
                *error = "a file record of session " + std::to_string(i) + " is cut short";
                return false;
            }
            FileEntry f;
            f.start = r.Time();
            f.end = r.Time();
            f.channel = r.U32();
            f.type = r.U32();
            f.quality = r.U32();
            f.audio = r.U32();
            f.standard = r.U16();
            f.resolution = r.U16();
            f.frame_rate = r.U32();
            f.size = r.U32();
            f.first_sector = r.U32();
            f.sector_count = r.U32();
            s.files.push_back(f);
        }
        image->sessions.push_back(std::move(s));
    }
    for (uint32_t i = 0; i < unreadable; ++i) {
        if (!r.Take(4)) {
            *error = "the unreadable-sector list is cut short";
            return false;
        }
        image->unreadable.push_back(r.U32());
    }
    // r.offset() is now the end of the tables; a gap before the data is accepted.
    if (image->data_offset < r.offset()) {
        *error = "the sector data overlaps the tables";
        return false;
    }
    return true;
}

// Changes just these two counts, in place; the rest of the header keeps its bytes.
void ClearHeader(uint8_t header[kHeaderSize]) {
    PutU32(header + kUsedSectorsOffset, 0);
    PutU32(header + kSessionCountOffset, 0);
}

}  // namespace backupimage
