/*
 * Produces the simulated recorder's files from the channel sources and looks them up for searches
 * and file requests. Prepare settles the folder and has to come before Build, which fills a list
 * of its own and hands it over in one step through Publish. Lookups wait for that step and then
 * read list_ without the lock, which works because the list stays unchanged from then on. Build
 * publishes after a failure or a cancel too, with the files finished so far, so that waiting
 * readers wake up.
 */
#include "sim/recordings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "media/common/longtime.h"

namespace sim {
namespace {

// Uses the local time zone of the process, so recording times in search rows are local clock
// times. tm counts years from 1900 and months from 0, hence the offsets.
proto::DVRTIME ToDvrTime(long long seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    proto::DVRTIME d;
    d.year = uint16_t(tm.tm_year + 1900);
    d.month = uint8_t(tm.tm_mon + 1);
    d.day = uint8_t(tm.tm_mday);
    d.hour = uint8_t(tm.tm_hour);
    d.minute = uint8_t(tm.tm_min);
    d.second = uint8_t(tm.tm_sec);
    return d;
}

// Packs the same fields the search row shows, so the stream's start time and the listed start
// agree.
uint32_t ToLongTime(const proto::DVRTIME& d) {
    media::LOCAL_DATE date{d.year, d.month, d.day};
    media::LOCAL_TIME time{d.hour, d.minute, d.second};
    return media::TimeToLong(date, time);
}

// Copies frames into the file until the source ends, the length is reached or cancel is set. A
// cancel is no failure: the shorter file is kept and *size tells its real length. On failure *size
// is left alone and the caller removes the file.
bool WriteRecording(const FrameSourceFactory& factory, const StreamParams& p, int seconds,
                    const std::string& path, const std::atomic<bool>& cancel, uint32_t* size,
                    std::string* error) {
    std::unique_ptr<FrameSource> source = factory ? factory(p) : nullptr;
    if (!source) {
        *error = "no source for channel " + std::to_string(p.channel);
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + path;
        return false;
    }
    const uint64_t end_us = uint64_t(seconds) * 1000000u;
    uint64_t total = 0;
    std::vector<uint8_t> frame;
    uint64_t due = 0;
    bool ok = true;
    // Due times are in microseconds and the end is exclusive: for 3 seconds a frame due at 2960000
    // is written, one due at 3000000 is not.
    while (!cancel && source->Next(&frame, &due) && due < end_us) {
        if (std::fwrite(frame.data(), 1, frame.size(), f) != frame.size()) {
            ok = false;
            break;
        }
        total += frame.size();
    }
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(f) != 0) ok = false;
    // The size is reported in 32 bits, so a larger total is treated as a failed write.
    if (!ok || total > 0xFFFFFFFFu) {
        *error = "cannot write " + path;
        return false;
    }
    *size = uint32_t(total);
    return true;
}

}  // namespace

Recordings::~Recordings() {
    if (!own_dir_) return;
    // The files go first, because rmdir removes only an empty folder. A folder named in the
    // options is never touched here.
    for (const Recording& r : list_) ::unlink(r.path.c_str());
    ::rmdir(dir_.c_str());
}

bool Recordings::Prepare(const Options& o, std::string* error) {
    // With no recordings wanted, dir_ stays empty, which Write takes as nothing to do.
    if (o.recordings <= 0) return true;
    dir_ = o.recordings_dir;
    if (!dir_.empty() && ::access(dir_.c_str(), W_OK | X_OK) != 0) {
        *error = "cannot write recordings to " + dir_ + ": " + std::strerror(errno);
        return false;
    }
    if (dir_.empty()) {
        // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so it needs
        // a writable, zero-terminated copy of the pattern.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/recsim-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) {
            *error = "cannot make a folder for the recordings";
            return false;
        }
        dir_ = buf.data();
        own_dir_ = true;
    }
    return true;
}

void Recordings::Publish(std::vector<Recording> list) {
    std::lock_guard<std::mutex> lock(mutex_);
    list_ = std::move(list);
    // Set under the mutex, so a reader cannot test the flag, miss the notification and then sleep
    // on.
    ready_ = true;
    ready_cv_.notify_all();
}

// Returns at once when the list is already published. Build must run even with zero recordings, or
// callers wait for good.
void Recordings::WaitReady() const {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_cv_.wait(lock, [this] { return ready_; });
}

const std::vector<Recording>& Recordings::all() const {
    WaitReady();
    return list_;
}

// Meant to run once: a second Publish would replace the list while pointers from Find and
// references from all() still point into it.
bool Recordings::Build(const Options& o, const FrameSourceFactory& factory, long long now,
                       const std::atomic<bool>& cancel, std::string* error) {
    std::vector<Recording> list;
    const bool ok = Write(o, factory, now, cancel, &list, error);
    Publish(std::move(list));
    return ok;
}

bool Recordings::Write(const Options& o, const FrameSourceFactory& factory, long long now,
                       const std::atomic<bool>& cancel, std::vector<Recording>* list, std::string* error) {
    if (o.recordings <= 0 || dir_.empty()) return true;
    // One recording per slot of whole minutes, every channel recording at once;
    // the last slot ends a minute before now.
    const long long slot = 60LL * ((o.recording_seconds + 59) / 60 + 1);
    // For now = 630 with two recordings of 3 s: 600 - 240 = 360, so they start at 360 and 480, and
    // the last ends at 483.
    const long long first = (now / 60) * 60 - slot * o.recordings;
    // Slots outside, channels inside: this puts the list in order of start time, then channel, and
    // Search returns rows in list order without sorting.
    for (int k = 0; k < o.recordings; ++k) {
        for (int c = 0; c < o.channels; ++c) {
            Recording r;
            const long long start = first + slot * k;
            // Channel 2, second recording gives 0x00020002. Tags stay unique as long as k + 1 fits
            // in 16 bits.
            r.info.file_tag = (uint32_t(c + 1) << 16) | uint32_t(k + 1);
            r.info.hard_disk = 1 + uint32_t(k % 2);
            r.info.channel = uint8_t(c + 1);
            r.info.audio = o.audio;
            r.info.record_type = uint16_t(k % 3);
            r.info.quality = o.quality;
            r.info.start = ToDvrTime(start);
            r.info.end = ToDvrTime(start + o.recording_seconds);
            r.info.frame_rate = o.frame_rate;
            r.info.video_standard = o.standard;
            r.info.resolution = o.resolution;
            if (k % 2 == 1) r.card = o.recording_card;
            char name[64];
            std::snprintf(name, sizeof name, "/rec-%08x.mp4", unsigned(r.info.file_tag));
            r.path = dir_ + name;
            StreamParams p;
            // Sources count channels from 0, the recording info from 1.
            p.channel = c;
            p.standard = o.standard;
            p.resolution = o.resolution;
            p.quality = o.quality;
            p.frame_rate = o.frame_rate;
            p.audio = o.audio != 0;
            p.start_time = ToLongTime(r.info.start);
            if (cancel) return true;
            // A failed file is not in the list yet, so the destructor would miss it and could not
            // remove the folder; it is deleted here. A file shortened by a cancel does join the
            // list.
            if (!WriteRecording(factory, p, o.recording_seconds, r.path, cancel, &r.info.file_size, error)) {
                ::unlink(r.path.c_str());
                return false;
            }
            list->push_back(r);
        }
    }
    return true;
}

std::vector<korvex::RECORDINFO> Recordings::Search(const korvex::SearchQuery& q) const {
    WaitReady();
    std::vector<korvex::RECORDINFO> out;
    for (const Recording& r : list_) {
        // Channel 3 is tested with bit 2, value 4.
        if (q.channel_mask != 0 && !(q.channel_mask & (1u << (r.info.channel - 1)))) continue;
        // Both ends are inclusive: a recording that ends at 10:00:03 matches a query starting at
        // 10:00:03.
        if (CompareDvrTime(r.info.end, q.start) < 0 || CompareDvrTime(r.info.start, q.end) > 0) continue;
        // An exact match, so a card query with an empty number finds the recordings that have no
        // card.
        if (q.by_card && r.card != q.card_number) continue;
        out.push_back(r.info);
    }
    return out;
}

// Returns null for an unknown tag. The pointer stays valid as long as this object, since the
// published list is not changed.
const Recording* Recordings::Find(uint32_t tag) const {
    WaitReady();
    for (const Recording& r : list_)
        if (r.info.file_tag == tag) return &r;
    return nullptr;
}

// Also used to log times that failed the validity check. The buffer has room for a five-digit year
// and three digits in the other fields.
std::string DvrTimeText(const proto::DVRTIME& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// The year has 16 bits and is compared first; the rest fit in bytes, ordered from month down to
// second. The first difference decides: 31 January comes before 1 February because of the month.
int CompareDvrTime(const proto::DVRTIME& a, const proto::DVRTIME& b) {
    const uint8_t x[] = {a.month, a.day, a.hour, a.minute, a.second};
    const uint8_t y[] = {b.month, b.day, b.hour, b.minute, b.second};
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    for (size_t i = 0; i < sizeof x; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

// A time of all zeros fails on its month, and hour 24 or second 60 are refused. HandleSearch only
// reports the result.
bool IsValidDvrTime(const proto::DVRTIME& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 && t.minute < 60 &&
           t.second < 60;
}

}  // namespace sim
