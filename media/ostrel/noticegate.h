// Lets a repeated notice through at most once per gap: a reader that finds no
// data at every attempt must not flood the host's message queue.
#pragma once
#include <cstdint>

namespace ostrel {

class NoticeGate {
public:
    explicit NoticeGate(uint32_t gap_ms = 100) : gap_ms_(gap_ms) {}
    // now_ms: a millisecond tick that may wrap. The first call always passes.
    bool Allow(uint32_t now_ms) {
        if (sent_ && now_ms - last_ms_ < gap_ms_) return false;
        sent_ = true;
        last_ms_ = now_ms;
        return true;
    }
    // The notice let through was posted at now_ms: the gap runs from there, so
    // a poster held up between Allow and its post cannot bunch two notices.
    void Posted(uint32_t now_ms) { last_ms_ = now_ms; }

private:
    uint32_t gap_ms_;
    uint32_t last_ms_ = 0;
    bool sent_ = false;
};

}  // namespace ostrel
