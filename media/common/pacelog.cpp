/*
 * Appends pacing lines to the file KX_PACE_LOG names; with the variable unset or empty, or a file
 * that will not open, the line is silently dropped.
 */
#include "media/common/pacelog.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace media {

bool PaceLogOn() {
    const char* path = std::getenv("KX_PACE_LOG");
    return path && *path;
}

void LogPicturePace(const char* player, int64_t due_us, int64_t went_us, int64_t interval_us) {
    // Keeps one thread's open, write and close from interleaving with another's.
    static std::mutex write;
    std::lock_guard<std::mutex> l(write);
    const char* path = std::getenv("KX_PACE_LOG");
    if (!path || !*path) return;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fprintf(f, "%s due=%" PRId64 " went=%" PRId64 " interval=%" PRId64 "\n", player, due_us, went_us,
                 interval_us);
    std::fclose(f);
}

}  // namespace media
