#include "media/zentha/lagclock.h"

namespace zentha {

bool LagClock::Due(int64_t now_ms) {
    if (delivered_) {
        lag_ += now_ms - last_ - kInterval;
        if (lag_ < 0) lag_ = 0;
        // Counted once per picture: a second request without a delivery in
        // between must not count the same gap again.
        delivered_ = false;
        last_ = now_ms;
    }
    if (lag_ >= kCatchUp) {
        lag_ = 0;
        return true;
    }
    return false;
}

void LagClock::Delivered(int64_t now_ms) {
    delivered_ = true;
    last_ = now_ms;
}

}  // namespace zentha
