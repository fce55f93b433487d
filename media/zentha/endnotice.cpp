/*
 * Spaces notices by the last one granted, so refused requests do not put off the next.
 */
#include "media/zentha/endnotice.h"

namespace zentha {

bool EndNotice::Due(int64_t now_ms) {
    if (sent_ && now_ms - last_ < kGapMs) return false;
    sent_ = true;
    last_ = now_ms;
    return true;
}

}  // namespace zentha
