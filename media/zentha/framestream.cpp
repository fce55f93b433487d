/*
 * Runs one receiver into the ring and reports whether data began to flow in time. Stop leaves
 * receiver_ set, so a stream that has started a receiver cannot be opened again.
 */
#include "media/zentha/framestream.h"

namespace zentha {

int FrameStream::Open(SocketHandle s, int transport, uint32_t wait_ms) {
    if (receiver_) return -1;
    if (transport != kTcp && transport != kUdp) {
        ring_.Stop();
        return -1;
    }
    receiver_.reset(new Receiver(ring_, s, transport == kUdp));
    receiver_->Start();
    if (ring_.WaitForStatus(wait_ms) == ReceiveRing::kFlowing) return 0;
    Stop();
    return -1;
}

void FrameStream::Stop() {
    ring_.Stop();
    if (receiver_) receiver_->Stop();
}

}  // namespace zentha
