// Stream bytes from the socket the client hands over: a TCP byte stream, or
// datagrams taken one after another. Never blocks for long: a read waits at
// most a short tick, so the player can notice a close, a stall or the end.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "framereader.h"

namespace yarrow {

// Why a stream ended; the values are the reasons posted with WM_PLAY_END.
enum EndReason {
    kNotEnded = 0,
    kEndClosed = 1,   // the peer closed the stream, or a playback reached its end
    kEndError = 2,    // the socket failed
    kEndStalled = 3,  // nothing arrived for too long
    kEndStopped = 4,  // the player is closing (never posted)
};

class SocketSource : public media::ByteSource {
public:
    // stop: set by the player's close; stall_ms: silence after which the
    // stream counts as ended (0: never).
    SocketSource(SOCKET s, bool datagram, const std::atomic<bool>& stop, uint32_t stall_ms);

    // Up to n bytes; 0 when nothing came within a tick or the stream ended
    // (see ended()).
    size_t Read(uint8_t* dst, size_t n) override;

    int ended() const { return ended_; }
    uint64_t received() const { return received_; }

private:
    // Waits up to wait_ms for the socket to become readable; false on a
    // time-out (or a select failure, which ends the stream).
    bool Readable(uint32_t wait_ms);
    size_t ReadStream(uint8_t* dst, size_t n);
    size_t ReadDatagram(uint8_t* dst, size_t n);
    bool CheckStall();

    SOCKET s_;
    bool datagram_;
    const std::atomic<bool>& stop_;
    uint32_t stall_ms_;
    int ended_ = kNotEnded;
    bool last_empty_ = true;  // the previous read gave nothing: the next one may wait
    uint64_t received_ = 0;
    uint32_t last_data_tick_;
    std::vector<uint8_t> datagram_buf_;
    size_t datagram_pos_ = 0;
    size_t datagram_len_ = 0;
};

}  // namespace yarrow
