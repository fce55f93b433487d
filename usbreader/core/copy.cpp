#include "usbreader/core/copy.h"

#include <algorithm>
#include <cstring>

#include "usbreader/core/records.h"
#include "recorder/records/streamfilename.h"

namespace dorrak {

std::string FolderWithBackslash(const std::string& folder) {
    if (folder.empty() || folder.back() == '\\') return folder;
    return folder + '\\';
}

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

CopyResult CopyFiles(const std::vector<uint32_t>& rows, uint32_t sector_size, CopySource& source, CopyTarget& target,
                     CopyEvents& events, const std::atomic<bool>& stop) {
    CopyResult r;
    events.TotalRange(uint32_t(rows.size()));
    if (!SectorSizeUsable(sector_size)) {
        r.failures = uint32_t(rows.size());
        return r;
    }
    // Sectors are read straight into the gathering buffer: below its fill
    // mark there is always room for the largest sector.
    std::vector<uint8_t> gather(kCopyGather + kSectorBufferSize);
    size_t filled = 0;
    auto flush = [&] {
        const bool ok = filled == 0 || target.Write(gather.data(), filled);
        filled = 0;
        return ok;
    };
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
        const std::string part = IncompleteName(name);
        if (!target.Create(part)) {
            r.outcome = CopyResult::kCannotCreate;
            r.name = name;
            return r;
        }
        filled = 0;
        uint64_t written = 0;
        uint32_t shown = 0;
        const uint32_t step = std::max<uint32_t>(1, f.size / 10000 / 1000);
        bool failed = false;
        for (uint32_t i = 0;; ++i) {
            if (stop) {
                const bool ok = flush();
                target.Close();
                r.failures += ok ? 0 : 1;
                r.incomplete.push_back(part);
                r.outcome = CopyResult::kStopped;
                return r;
            }
            // A source that fills less than a sector leaves zeros behind.
            uint8_t* at = gather.data() + filled;
            std::memset(at, 0, sector_size);
            if (!source.Read(stream, i, at)) {
                failed = true;
                break;
            }
            filled += sector_size;
            written += sector_size;
            const bool last = written >= f.size;
            if ((filled >= kCopyGather || last) && !flush()) {
                failed = true;
                break;
            }
            const uint32_t units = uint32_t(written / 10000);
            // A bar shows no more than a thousand steps; each post costs the
            // worker a round trip to the window system.
            if (units != shown && (units - shown >= step || last)) {
                shown = units;
                events.FilePosition(units);
            }
            if (last) break;
        }
        if (failed) {
            flush();
            target.Close();
            ++r.failures;
            r.incomplete.push_back(part);
            continue;
        }
        target.Close();
        if (!target.Rename(part, name)) {
            ++r.failures;
            r.incomplete.push_back(part);
            continue;
        }
        ++r.copied;
        events.Copied(r.copied);
    }
    return r;
}

}  // namespace dorrak
