// The recorder's recorded files: a few per channel, written at start from the
// channel sources into a folder, answered to searches and sent whole on
// download and playback requests.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/framesource.h"
#include "sim/options.h"
#include "recorder/records/search.h"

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

    // Settles the folder: the one of the options, or a temporary one made
    // here and removed again with this object.
    bool Prepare(const Options& options, std::string* error);
    // Writes options.recordings files per channel, `recording_seconds` each,
    // in slots up to the minute of `now` (seconds since the epoch). Readers
    // wait until it has ended; `cancel` ends it early with what is written.
    bool Build(const Options& options, const FrameSourceFactory& factory, long long now,
               const std::atomic<bool>& cancel, std::string* error);

    // The calls below wait for Build to end.
    // Recordings on a channel of the mask (bit k-1: channel k; 0: all) that
    // overlap [start, end], with the card number when the query has one; in
    // start-time order, then by channel.
    std::vector<korvex::RECORDINFO> Search(const korvex::SearchQuery& q) const;
    const Recording* Find(uint32_t tag) const;
    const std::vector<Recording>& all() const;
    const std::string& dir() const { return dir_; }

private:
    bool Write(const Options& options, const FrameSourceFactory& factory, long long now,
               const std::atomic<bool>& cancel, std::vector<Recording>* list, std::string* error);
    void WaitReady() const;
    void Publish(std::vector<Recording> list);

    std::vector<Recording> list_;  // fixed once ready_
    std::string dir_;
    bool own_dir_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable ready_cv_;
    bool ready_ = false;
};

// "2026-12-13T10:00:00"
std::string DvrTimeText(const proto::DVRTIME& t);
// Orders times field by field (year first); -1, 0 or 1.
int CompareDvrTime(const proto::DVRTIME& a, const proto::DVRTIME& b);
// A usable calendar date and clock time.
bool IsValidDvrTime(const proto::DVRTIME& t);

}  // namespace sim
