// Dorrak's reading of the stand-in's disk, session and file records on
// arbitrary bytes, the texts it makes of their fields, and the playing file's
// sector stream: whatever the sizes, reads and seeks, the bytes it hands out
// are the file's own from the position asked for.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "usbreader/core/copy.h"
#include "usbreader/core/records.h"
#include "usbreader/core/texts.h"
#include "usbreader/core/usbstream.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

constexpr size_t kDiskRecord = 28;
constexpr size_t kSessionRecord = 48;
constexpr size_t kFileRecord = 52;

void Texts(const dorrak::DateTime& a, const dorrak::DateTime& b) {
    Check(!dorrak::DateTimeText(a).empty());
    Check(!dorrak::PanelDateTimeText(b).empty());
    const int64_t d = dorrak::DurationSeconds(a, b);
    Check(dorrak::DurationSeconds(b, a) == -d);
}

void Records(const std::vector<uint8_t>& rec) {
    const dorrak::DiskInfo disk = dorrak::ReadDisk(rec.data());
    Check(!dorrak::SizeText(disk.used_sectors, disk.sector_size).empty());
    Check(!dorrak::SizeText(disk.total_sectors, disk.sector_size).empty());
    const dorrak::SessionInfo s = dorrak::ReadSession(rec.data());
    Texts(s.begin, s.end);
    Texts(s.backup, s.end);
    const dorrak::FileInfo f = dorrak::ReadFile(rec.data());
    Texts(f.start, f.end);
    dorrak::TypeTextId(f.type);
    dorrak::QualityTextId(f.quality);
    dorrak::AudioTextId(f.audio);
    const std::string name = dorrak::CopyName(f);
    Check(!name.empty() && name.find_first_of("\\/:") == std::string::npos);
    const std::string shown = dorrak::DateTimeText(f.start);
    for (int column = 0; column < 3; ++column) {
        const int ab = dorrak::CompareCells(column, shown, name), ba = dorrak::CompareCells(column, name, shown);
        Check((ab > 0) == (ba < 0) && (ab == 0) == (ba == 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // A record as the stand-in hands it: the largest layout, zero-filled past the input.
    std::vector<uint8_t> rec = fdp.ConsumeBytes<uint8_t>(kFileRecord);
    rec.resize(kFileRecord);
    static_assert(kDiskRecord <= kFileRecord && kSessionRecord <= kFileRecord, "largest record");
    Records(rec);

    const uint32_t sector_size = fdp.ConsumeIntegralInRange<uint32_t>(0, 2 * dorrak::kSectorBufferSize + 1);
    const uint32_t unreadable = fdp.ConsumeIntegral<uint8_t>();
    std::vector<uint8_t> ops = fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 24));
    const std::vector<uint8_t> file = fdp.ConsumeRemainingBytes<uint8_t>();

    // The file's sectors; a sector past the end, or the one named unreadable, gives none.
    dorrak::SectorStream stream;
    const bool usable = dorrak::SectorSizeUsable(sector_size);
    stream.Open(sector_size, [&](uint32_t index, uint8_t* buffer) {
        Check(usable);
        if (index == unreadable || uint64_t(index) * sector_size >= file.size()) return false;
        const size_t at = size_t(index) * sector_size;
        const size_t n = std::min<size_t>(sector_size, file.size() - at);
        std::memcpy(buffer, file.data() + at, n);
        std::memset(buffer + n, 0, sector_size - n);
        return true;
    });
    uint64_t pos = 0;
    static uint8_t out[8192 + 16];
    for (uint8_t op : ops) {
        if (op & 0x80) {
            pos = uint64_t(op & 0x7F) * 53 % (file.size() + 2);
            stream.Seek(pos);
            continue;
        }
        const int length = int(op) * 61 % 8193 - 1;  // -1 to 8191
        // Guard bytes behind the length asked for show any write past it.
        const size_t guarded = size_t(length > 0 ? length : 0) + 16;
        std::memset(out, 0xEE, guarded);
        const int got = stream.Read(out, length);
        Check(got >= 0 && got <= (length > 0 ? length : 0));
        for (size_t i = size_t(got); i < guarded; ++i) Check(out[i] == 0xEE);
        if (!usable) {
            Check(got == 0);
            continue;
        }
        // What a whole sector holds past the file's end reads as zeros.
        for (int i = 0; i < got; ++i) Check(out[i] == (pos + i < file.size() ? file[size_t(pos) + i] : 0));
        if (got < length) Check(stream.Ended());
        pos += uint64_t(got);
    }
    stream.Close();
    return 0;
}
