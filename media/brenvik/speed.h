// Picture intervals: the rate level and video standard give the normal
// interval, speed commands scale it.
#pragma once

namespace brenvik {

constexpr int kStandardPal = 0;
constexpr int kStandardNtsc = 1;

// 40 ms for PAL, 33 ms for NTSC (any standard other than NTSC counts as PAL).
int BaseIntervalMs(int standard);
// 2^rate_level x the base interval; rate levels outside 0..16 count as the
// nearest end, so the result always fits.
int RateIntervalMs(int rate_level, int standard);
// The interval after a speed command with factor f, given the present
// interval and the rate interval: an unpaced player (0) stays unpaced;
// f > 0 divides the rate interval by f, f <= 0 multiplies it by |f| (so 0
// makes the player unpaced). Saturates instead of overflowing.
int SpeedIntervalMs(int current, int rate_interval, int factor);

}  // namespace brenvik
