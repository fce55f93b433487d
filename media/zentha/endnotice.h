// The end-of-data notice: each read that finds no data asks for one, but the
// host hears it at most once per 100 ms; the first comes at once.
#pragma once
#include <cstdint>

namespace zentha {

class EndNotice {
public:
    static constexpr int64_t kGapMs = 100;

    // True when a notice may go out at now_ms (and counts it as sent).
    bool Due(int64_t now_ms);

private:
    bool sent_ = false;
    int64_t last_ = 0;
};

}  // namespace zentha
