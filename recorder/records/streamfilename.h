// StreamFileName: "%4d%02d%02d-%02d%02d%02d-%02d%02d%02d%02d.mp4" of the start
// date and time, the channel number (from 1) and three packed numbers:
// record type + 16 x video standard, quality + 16 x resolution, audio flag +
// 2 x frame-rate code. With every value in its range a name is 28 characters.
#pragma once
#include <string>

#include "recorder/proto/dvrtime.h"
#include "recorder/records/search.h"

namespace korvex {

constexpr int kStreamFileNameFields = 10;
constexpr size_t kStreamFileNameLength = 28;

struct StreamFileInfo {
    proto::DVRTIME start;
    int channel_number = 0;  // from 1
    int record_type = 0;     // 0 manual, 1 alarm, 2 timer schedule
    int video_standard = 0;  // 0 PAL, 1 NTSC
    int quality = 0;         // 0..4
    int resolution = 0;      // 0 352 wide, 1 704 wide
    int audio = 0;           // 0 or 1
    int frame_rate = 0;      // code 0..4: rate divided by 2 to that power
};

std::string FormatStreamFileName(const StreamFileInfo& info);
// The name of a downloaded file: the record as the download list shows it.
StreamFileInfo StreamFileInfoFromRecord(const RECORDINFO& record);

// Reads a name with the pattern: the year as at most 4 digits, the other
// fields as at most 2, the dashes literally; blanks before a number are
// skipped, signs are not taken. Returns how many fields were read before the
// name ended or differed; the fields not read are 0.
int ScanStreamFileName(const std::string& name, int fields[kStreamFileNameFields]);
// Splits the ten fields: channel number = field 7; type = field 8 AND 15,
// standard = (field 8 / 16) AND 15; quality = field 9 AND 15, resolution =
// (field 9 / 16) AND 15; audio = field 10 AND 1, frame-rate code =
// (field 10 / 2) AND 127.
StreamFileInfo UnpackStreamFileName(const int fields[kStreamFileNameFields]);
// Scans the file-name part of `path` and unpacks it into *info (fields that
// were not read count as 0). True when all ten fields were read.
bool ParseStreamFileName(const std::string& path, StreamFileInfo* info);

// The part of a path after its last backslash or slash.
std::string PathBaseName(const std::string& path);

// The name a stream file has until its last byte is written: "_part" before
// the extension, so no cut copy or download passes for a recording.
std::string IncompleteName(const std::string& name);

}  // namespace korvex
