// How long an open waits for the stream to begin: 601 checks of 100 ms,
// unless the host asks for less (its tests shorten the wait for a silent
// peer). The player reads no environment of its own: the host decides.
#pragma once
#include <cstdint>

namespace zentha {

constexpr uint32_t kOpenWaitMs = 601 * 100;

// The wait a host asked for when it is from 1 ms to kOpenWaitMs (a host can
// only shorten it); kOpenWaitMs for anything else, 0 and negatives too.
uint32_t OpenWaitMs(int64_t asked);

}  // namespace zentha
