/*
 * Limits a host's requested wait, comparing in 64 bits before narrowing, so 4294967297 gives
 * 60100, not 1.
 */
#include "media/zentha/openwait.h"

namespace zentha {

uint32_t OpenWaitMs(int64_t asked) {
    return asked >= 1 && asked <= int64_t(kOpenWaitMs) ? uint32_t(asked) : kOpenWaitMs;
}

}  // namespace zentha
