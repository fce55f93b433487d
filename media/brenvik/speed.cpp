/*
 * Turns a video standard, rate level and speed factor into a picture interval in whole
 * milliseconds.
 */
#include "media/brenvik/speed.h"

#include <climits>
#include <cstdint>

namespace brenvik {

int BaseIntervalMs(int standard) { return standard == kStandardNtsc ? 33 : 40; }

int RateIntervalMs(int rate_level, int standard) {
    int r = rate_level < 0 ? 0 : (rate_level > 16 ? 16 : rate_level);
    return BaseIntervalMs(standard) << r;
}

int SpeedIntervalMs(int current, int rate_interval, int factor) {
    if (current == 0) return 0;
    if (factor > 0) return rate_interval / factor;
    // Widened before negating, since -INT_MIN does not fit an int; 40 ms at factor -4 gives 160.
    int64_t n = int64_t(rate_interval) * -int64_t(factor);
    return n > INT_MAX ? INT_MAX : int(n);
}

}  // namespace brenvik
