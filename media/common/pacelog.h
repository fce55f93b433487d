// The pacing log: with KX_PACE_LOG naming a file, every player that paces its
// pictures appends one line per picture it lets go,
//   "<player> due=<us> went=<us> interval=<us>"
// in the player's own clock: when the picture was due by the schedule, when
// it went, and the interval that separated its due time from the picture
// before (0: the picture starts a schedule). Tests judge the pacing from it,
// as they judge the simulator's sending from its frame log. Unset, nothing is
// written.
#pragma once
#include <cstdint>

namespace media {

// True while KX_PACE_LOG names a file.
bool PaceLogOn();
// Appends the picture's line; the file is opened for the line alone, so the
// log follows the variable as it is now and keeps no handle.
void LogPicturePace(const char* player, int64_t due_us, int64_t went_us, int64_t interval_us);

}  // namespace media
