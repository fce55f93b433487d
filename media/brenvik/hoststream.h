// The host's DATA_CALLBACK as the engine's stream, with the abort mark that
// keeps the callbacks from being entered once a player is stopping.
#pragma once
#include <atomic>

#include "media/brenvik/brenvik.h"
#include "media/common/streamaccess.h"

namespace brenvik {

class HostStream : public media::StreamAccess {
public:
    explicit HostStream(const DATA_CALLBACK& callbacks) : callbacks_(callbacks) {}

    // 0 without calling the host while aborted; never more than n.
    size_t Read(uint8_t* dst, size_t n) override;
    void Seek(uint64_t position) override;

    void SetAborted(bool aborted) { aborted_ = aborted; }
    bool aborted() const { return aborted_; }

private:
    DATA_CALLBACK callbacks_;
    std::atomic<bool> aborted_{false};
};

}  // namespace brenvik
