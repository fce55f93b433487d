// Reading and judging the players' pacing log (KX_PACE_LOG): the pictures'
// due and sent times in the player's own clock. A pacing is judged from them,
// never from the test's clock, so a busy machine changes how many pictures
// are judged, not the verdict.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace testsupport {

// A fresh pacing log for this process and the programs it starts: sets
// KX_PACE_LOG to a file in a folder of its own, and unsets it at the end.
class PaceLogFile {
public:
    PaceLogFile();
    ~PaceLogFile();
    PaceLogFile(const PaceLogFile&) = delete;
    PaceLogFile& operator=(const PaceLogFile&) = delete;
    const std::string& path() const { return path_; }

private:
    TempFolder dir_{"pace"};
    std::string path_;
};

struct PacedPicture {
    int64_t due_us = 0, went_us = 0, interval_us = 0;
};

// The lines of `player` (e.g. "brenvik-1") in the log file, in their order.
std::vector<PacedPicture> ReadPaceLog(const std::string& path, const std::string& player);
// The players the log names, in the order they first appear.
std::vector<std::string> PaceLogPlayers(const std::string& path);

struct PaceVerdict {
    int judged = 0;                 // pictures whose due time followed the one before
    std::vector<std::string> faults;  // empty: kept to the schedule
    std::string Text() const;
};

// A player keeps a schedule: no picture goes before its due time, and each
// picture is due one interval after the one before, unless that one went so
// late that the schedule started again from it (by `restart_after_us`, or by
// a whole interval when that is 0). A line with interval 0 starts a schedule
// and is not judged; nor is a picture whose interval differs from the one
// before (a change of speed). Only pictures from index `from` on are judged.
PaceVerdict JudgePace(const std::vector<PacedPicture>& pictures, size_t from = 0, int64_t restart_after_us = 0);

}  // namespace testsupport
