// Stream bytes from the socket the client hands over: a TCP byte stream, or
// datagrams taken one after another. A read takes what has arrived in one
// receive, waiting for data in short ticks, so a close, a stall or the end of
// the stream is noticed promptly.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "media/common/framereader.h"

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

    // Up to n bytes, waiting until some come; 0 once the stream ended (see
    // ended()). The frame reader needs a read to wait: a frame's payload is
    // read in one go.
    size_t Read(uint8_t* dst, size_t n) override;

    int ended() const { return ended_; }
    uint64_t received() const { return received_; }

private:
    // Waits up to wait_ms for the socket to become readable; false on a
    // time-out (or a select failure, which ends the stream).
    bool Readable(uint32_t wait_ms);
    // One receive of at most a tick's wait: the byte count (0: the peer
    // closed), kNothing, or kFailed with the error in last_error_.
    static constexpr int kNothing = -1;
    static constexpr int kFailed = -2;
    int Receive(uint8_t* dst, size_t n);
    // One tick's worth: 0 when nothing came.
    size_t ReadStream(uint8_t* dst, size_t n);
    size_t ReadDatagram(uint8_t* dst, size_t n);
    bool CheckStall();

    SOCKET s_;
    bool datagram_;
    const std::atomic<bool>& stop_;
    uint32_t stall_ms_;
    int ended_ = kNotEnded;
    uint64_t received_ = 0;
    uint32_t last_data_tick_;
    std::vector<uint8_t> datagram_buf_;
    size_t datagram_pos_ = 0;
    size_t datagram_len_ = 0;
    std::vector<uint8_t> buffer_;  // a byte stream's bytes received, not yet read
    size_t buffer_pos_ = 0;
    size_t buffer_len_ = 0;
    bool timed_ = false;  // receives time out by themselves (SO_RCVTIMEO)
    int last_error_ = 0;
};

}  // namespace yarrow
