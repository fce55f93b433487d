// How long an open waits for the stream to begin: 601 checks of 100 ms. The
// recorder-wait test seam (KX_RECORDER_WAIT_MS), when it is set, stands in
// for it, so a test of a silent peer need not wait a minute.
#pragma once
#include <cstdint>

namespace zentha {

constexpr uint32_t kOpenWaitMs = 601 * 100;

// seam: the text of KX_RECORDER_WAIT_MS, null when unset.
uint32_t OpenWaitMs(const char* seam);

}  // namespace zentha
