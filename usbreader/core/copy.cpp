#include "usbreader/core/copy.h"

#include <cstring>

#include "usbreader/core/records.h"
#include "recorder/records/streamfilename.h"

namespace dorrak {

namespace {

std::string CopyName(const FileInfo& f) {
    korvex::StreamFileInfo i;
    i.start.year = uint16_t(f.start.year);
    i.start.month = uint8_t(f.start.month);
    i.start.day = uint8_t(f.start.day);
    i.start.hour = uint8_t(f.start.hour);
    i.start.minute = uint8_t(f.start.minute);
    i.start.second = uint8_t(f.start.second);
    i.channel_number = int(f.channel);
    i.record_type = int(f.type);
    i.video_standard = f.standard;
    i.quality = int(f.quality);
    i.resolution = f.resolution;
    i.audio = int(f.audio);
    i.frame_rate = int(f.frame_rate);
    return korvex::FormatStreamFileName(i);
}

}  // namespace

CopyResult CopyFiles(const std::vector<uint32_t>& rows, uint32_t sector_size, CopySource& source, CopyTarget& target,
                     CopyEvents& events, const std::atomic<bool>& stop) {
    CopyResult r;
    events.TotalRange(uint32_t(rows.size()));
    if (!SectorSizeUsable(sector_size)) {
        r.failures = uint32_t(rows.size());
        return r;
    }
    std::vector<uint8_t> gather;
    gather.reserve(kCopyGather + kSectorBufferSize);
    uint8_t sector[kSectorBufferSize];
    for (uint32_t row : rows) {
        if (stop) {
            r.outcome = CopyResult::kStopped;
            return r;
        }
        const void* record = source.File(RowSession(row), RowFile(row));
        if (!record) {
            ++r.failures;
            continue;
        }
        const FileInfo f = ReadFile(record);
        events.FileRange(f.size / 10000);
        events.FilePosition(0);
        const uint32_t stream = source.Open(RowSession(row), RowFile(row));
        if (stream == 0) {
            ++r.failures;
            continue;
        }
        const std::string name = CopyName(f);
        if (!target.Create(name)) {
            r.outcome = CopyResult::kCannotCreate;
            r.name = name;
            return r;
        }
        gather.clear();
        uint64_t written = 0;
        uint32_t shown = 0;
        bool failed = false;
        for (uint32_t i = 0;; ++i) {
            if (stop) {
                const bool ok = gather.empty() || target.Write(gather.data(), gather.size());
                target.Close();
                r.failures += ok ? 0 : 1;
                r.outcome = CopyResult::kStopped;
                return r;
            }
            std::memset(sector, 0, sizeof sector);
            if (!source.Read(stream, i, sector)) {
                failed = true;
                break;
            }
            gather.insert(gather.end(), sector, sector + sector_size);
            written += sector_size;
            const bool last = written >= f.size;
            if (gather.size() >= kCopyGather || last) {
                const bool ok = target.Write(gather.data(), gather.size());
                gather.clear();
                if (!ok) {
                    failed = true;
                    break;
                }
            }
            const uint32_t units = uint32_t(written / 10000);
            if (units != shown) {
                shown = units;
                events.FilePosition(units);
            }
            if (last) break;
        }
        if (failed) {
            if (!gather.empty()) target.Write(gather.data(), gather.size());
            target.Close();
            ++r.failures;
            continue;
        }
        target.Close();
        ++r.copied;
        events.Copied(r.copied);
    }
    return r;
}

}  // namespace dorrak
