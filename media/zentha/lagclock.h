// Pacing of a live picture stream: every picture handed out later than 40 ms
// after the one before adds its lateness to an account; once 400 ms have
// gathered, the player drops pictures to catch up with the recorder.
#pragma once
#include <cstdint>

namespace zentha {

class LagClock {
public:
    static constexpr int64_t kInterval = 40;
    static constexpr int64_t kCatchUp = 400;

    // Called when the next picture is wanted at now_ms. True when the lag has
    // reached 400 ms: the account is emptied and the caller catches up.
    bool Due(int64_t now_ms);
    // Called when a picture went out at now_ms.
    void Delivered(int64_t now_ms);

    int64_t lag() const { return lag_; }

private:
    bool delivered_ = false;
    int64_t last_ = 0;
    int64_t lag_ = 0;
};

}  // namespace zentha
