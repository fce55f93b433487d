/*
 * Points an environment variable at a log file, parses the lines players write there and checks
 * the due times against each other. ReadPaceLog turns one player's lines into pictures in file
 * order, and JudgePace compares each with its predecessor, so that order must be kept. Both
 * readers open the file anew on each call and pass over incomplete lines, which lets them run
 * while a player is still writing.
 */
#include "tests/support/pacelog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

void SetPaceLog(const char* path) {
#ifdef _WIN32
    // The C runtime's copy and the process's own, which started programs inherit.
    _putenv_s("KX_PACE_LOG", path ? path : "");
#else
    if (path) setenv("KX_PACE_LOG", path, 1); else unsetenv("KX_PACE_LOG");
#endif
}

}  // namespace

PaceLogFile::PaceLogFile() : path_(dir_.File("pace.log")) { SetPaceLog(path_.c_str()); }

PaceLogFile::~PaceLogFile() { SetPaceLog(nullptr); }

std::vector<PacedPicture> ReadPaceLog(const std::string& path, const std::string& player) {
    std::vector<PacedPicture> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        char who[64];
        PacedPicture p;
        if (std::sscanf(line.c_str(), "%63s due=%" SCNd64 " went=%" SCNd64 " interval=%" SCNd64, who, &p.due_us,
                        &p.went_us, &p.interval_us) != 4)
            continue;  // a line still being written
        if (player == who) out.push_back(p);
    }
    return out;
}

std::vector<std::string> PaceLogPlayers(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::string who = line.substr(0, line.find(' '));
        // A name counts only once " due=" follows it, so a line cut off within the name adds no
        // player.
        if (line.find(" due=") != std::string::npos && std::find(out.begin(), out.end(), who) == out.end())
            out.push_back(who);
    }
    return out;
}

std::string PaceVerdict::Text() const {
    std::ostringstream s;
    s << judged << " pictures judged";
    for (const std::string& f : faults) s << "; " << f;
    return s.str();
}

PaceVerdict JudgePace(const std::vector<PacedPicture>& pictures, size_t from, int64_t restart_after_us) {
    // Clocks finer than the log's microseconds round either way.
    constexpr int64_t kRounding = 2;
    PaceVerdict v;
    auto fault = [&](size_t i, const std::string& what) {
        const PacedPicture& p = pictures[i];
        std::ostringstream s;
        s << "picture " << i << " (due " << p.due_us << ", went " << p.went_us << ", interval " << p.interval_us
          << "): " << what;
        v.faults.push_back(s.str());
    };
    for (size_t i = from; i < pictures.size(); ++i) {
        const PacedPicture& p = pictures[i];
        if (p.went_us + kRounding < p.due_us) fault(i, "went before it was due");
        // The check above covers these pictures too: the first one and those that start a schedule
        // can still be faulted for going early.
        if (i == 0 || p.interval_us == 0) continue;
        const PacedPicture& b = pictures[i - 1];
        // A predecessor with interval 0 began the schedule and still serves as the base; this
        // picture's interval stands in for its missing one below.
        if (b.interval_us != 0 && b.interval_us != p.interval_us) continue;
        const int64_t late = b.went_us - b.due_us;
        const int64_t allowed = restart_after_us > 0 ? restart_after_us : (b.interval_us ? b.interval_us : p.interval_us);
        const int64_t on_schedule = b.due_us + p.interval_us;
        const int64_t restarted = b.went_us + p.interval_us;
        auto close_to = [&](int64_t a, int64_t c) { return a - c <= kRounding && c - a <= kRounding; };
        // At the boundary either reading of "late" holds.
        const bool may_keep = late < allowed + 1000;
        const bool may_restart = late >= allowed - 1000;
        ++v.judged;
        // With an interval of 40000 and no restart limit, a picture due at 100000 that went at
        // 100300 puts the next at 140000. Had it gone at 145000, it would be 45000 late and only
        // 185000 would pass. Between 39000 and 41000 late, either reading is accepted.
        if ((may_keep && close_to(p.due_us, on_schedule)) || (may_restart && close_to(p.due_us, restarted))) continue;
        fault(i, may_restart ? "not due one interval after the late picture before it"
                             : "not due one interval after the picture before it");
    }
    return v;
}

}  // namespace testsupport
