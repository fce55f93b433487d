// The receiving side of an open: the ring and its receiver on the caller's
// socket, and the wait for the stream to begin. A transport other than TCP
// (0) or UDP (1), a closed or failing peer, or a stream that has not begun
// within the wait fails the open; a closed peer fails it at once.
#pragma once
#include <cstdint>
#include <memory>

#include "media/zentha/receiver.h"
#include "media/zentha/receivering.h"

namespace zentha {

class FrameStream {
public:
    static constexpr int kTcp = 0;
    static constexpr int kUdp = 1;

    FrameStream() = default;
    ~FrameStream() { Stop(); }
    FrameStream(const FrameStream&) = delete;
    FrameStream& operator=(const FrameStream&) = delete;

    // 0 once more than the reader's threshold has arrived within wait_ms,
    // else -1 with the receiver stopped. The socket stays the caller's.
    int Open(SocketHandle s, int transport, uint32_t wait_ms);
    // Stops the receiver and joins it; the ring gives nothing more.
    void Stop();

    ReceiveRing& ring() { return ring_; }

private:
    ReceiveRing ring_;
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace zentha
