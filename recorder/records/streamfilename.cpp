/*
 * Puts a recording's start time, channel and codes into a file name and reads them back. The last
 * three numbers hold two values each, so formatting and unpacking must keep the same factors, 16
 * and 2. Reading cuts the base name from the path, scans it into ten integers and then splits
 * those.
 */
#include "recorder/records/streamfilename.h"

#include <cstdint>
#include <cstdio>

#include "recorder/records/record_texts.h"

namespace korvex {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatStreamFileName(const StreamFileInfo& i) {
    // A backup disk's record holds its codes in 32 bits: the packed fields
    // are made in 64, so any codes are named as they are.
    const auto pack = [](int low, int64_t times, int high) { return static_cast<long long>(low + times * high); };
    // The widths in the format are minimums, so large codes lengthen the name. Even with extreme
    // int values the text stays below 160 characters.
    char name[160];
    // Alarm (1) in NTSC (1) packs to 17, quality 4 with resolution 1 to 20, audio 1 with rate code
    // 2 to 5. Channel 3 at 14:07:09 on 5 March 2024 gives "20240305-140709-03172005.mp4".
    std::snprintf(name, sizeof name, "%4d%02d%02d-%02d%02d%02d-%02d%02lld%02lld%02lld.mp4", int(i.start.year),
                  int(i.start.month), int(i.start.day), int(i.start.hour), int(i.start.minute),
                  int(i.start.second), i.channel_number, pack(i.record_type, 16, i.video_standard),
                  pack(i.quality, 16, i.resolution), pack(i.audio, 2, i.frame_rate));
    return name;
}

StreamFileInfo StreamFileInfoFromRecord(const RECORDINFO& record) {
    const RECORDINFO r = ListedRecord(record);
    StreamFileInfo i;
    i.start = r.start;
    i.channel_number = r.channel;
    i.record_type = r.record_type;
    i.video_standard = r.video_standard;
    i.quality = r.quality;
    i.resolution = r.resolution;
    i.audio = r.audio;
    i.frame_rate = r.frame_rate;
    return i;
}

int ScanStreamFileName(const std::string& name, int fields[kStreamFileNameFields]) {
    for (int f = 0; f < kStreamFileNameFields; ++f) fields[f] = 0;
    size_t p = 0;
    for (int f = 0; f < kStreamFileNameFields; ++f) {
        // Dashes stand before the hour and before the channel number; the other fields follow each
        // other directly.
        if (f == 3 || f == 6) {
            if (p >= name.size() || name[p] != '-') return f;
            ++p;
        }
        while (p < name.size() && IsBlank(name[p])) ++p;
        // The width limit is what separates adjoining numbers: "20240305" splits into 2024, 3 and
        // 5.
        const int width = f == 0 ? 4 : 2;
        int value = 0;
        int digits = 0;
        while (digits < width && p < name.size() && IsDigit(name[p])) {
            value = value * 10 + (name[p] - '0');
            ++digits;
            ++p;
        }
        if (digits == 0) return f;
        fields[f] = value;
    }
    // What follows the tenth number, such as the extension, is not examined.
    return kStreamFileNameFields;
}

StreamFileInfo UnpackStreamFileName(const int fields[kStreamFileNameFields]) {
    StreamFileInfo i;
    i.start.year = uint16_t(fields[0]);
    i.start.month = uint8_t(fields[1]);
    i.start.day = uint8_t(fields[2]);
    i.start.hour = uint8_t(fields[3]);
    i.start.minute = uint8_t(fields[4]);
    i.start.second = uint8_t(fields[5]);
    i.channel_number = fields[6];
    i.record_type = fields[7] & 15;
    // Undoes the packing: 17 gives type 17 & 15 = 1 and standard 17 / 16 = 1.
    i.video_standard = (fields[7] / 16) & 15;
    i.quality = fields[8] & 15;
    i.resolution = (fields[8] / 16) & 15;
    i.audio = fields[9] & 1;
    i.frame_rate = (fields[9] / 2) & 127;
    return i;
}

bool ParseStreamFileName(const std::string& path, StreamFileInfo* info) {
    int fields[kStreamFileNameFields];
    // *info is written even when the scan stops early, so check the result before using it.
    const int read = ScanStreamFileName(PathBaseName(path), fields);
    *info = UnpackStreamFileName(fields);
    return read == kStreamFileNameFields;
}

std::string PathBaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string IncompleteName(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    // A dot before the last separator belongs to a directory: "a.b/rec" becomes "a.b/rec_part",
    // while "rec.mp4" becomes "rec_part.mp4".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + "_part";
    return name.substr(0, dot) + "_part" + name.substr(dot);
}

}  // namespace korvex
