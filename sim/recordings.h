// The recorder's recorded files: a few per channel, written at start from the
// channel sources into a folder, answered to searches and sent whole on
// download and playback requests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framesource.h"
#include "options.h"
#include "search.h"

namespace sim {

struct Recording {
    korvex::RECORDINFO info;  // tag, disk, channel number 1..16, times, size ...
    std::string card;         // card number; empty when none
    std::string path;
};

class Recordings {
public:
    Recordings() = default;
    ~Recordings();
    Recordings(const Recordings&) = delete;
    Recordings& operator=(const Recordings&) = delete;

    // Writes options.recordings files per channel, `recording_seconds` each,
    // the last ending shortly before `now` (seconds since the epoch, the
    // recorder's clock). Without a folder in the options a temporary one is
    // made and removed again with this object.
    bool Build(const Options& options, const FrameSourceFactory& factory, long long now, std::string* error);

    // Recordings on a channel of the mask (bit k-1: channel k; 0: all) that
    // overlap [start, end], with the card number when the query has one; in
    // start-time order, then by channel.
    std::vector<korvex::RECORDINFO> Search(const korvex::SearchQuery& q) const;
    const Recording* Find(uint32_t tag) const;
    const std::vector<Recording>& all() const { return list_; }
    const std::string& dir() const { return dir_; }

private:
    std::vector<Recording> list_;
    std::string dir_;
    bool own_dir_ = false;
};

// "2026-12-13T10:00:00"
std::string DvrTimeText(const korvex::DVRTIME& t);
// Orders times field by field (year first); -1, 0 or 1.
int CompareDvrTime(const korvex::DVRTIME& a, const korvex::DVRTIME& b);
// A usable calendar date and clock time.
bool IsValidDvrTime(const korvex::DVRTIME& t);

}  // namespace sim
