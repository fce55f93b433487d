// The request/response kind of data source: every read and seek is asked of
// the peer with a 12-byte DATA_REQUEST and its answer received with a bounded
// wait, so a peer that stops answering ends the read instead of hanging it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/common/streamaccess.h"
#include "media/ostrel/sockio.h"

namespace ostrel {

constexpr uint16_t CMD_READ_DATA = 0x1070;
constexpr uint16_t CMD_SEEK_DATA = 0x1071;
constexpr uint16_t CMD_SEEK_ACK = 0x1074;
constexpr size_t kDataRequestSize = 12;
constexpr size_t kSeekAnswerSize = 4;

void EncodeDataRequest(uint16_t command, uint32_t argument, uint8_t out[kDataRequestSize]);
// The peer's answer to a seek: true when its u16 at offset 2 is CMD_SEEK_ACK.
bool IsSeekAck(const uint8_t answer[kSeekAnswerSize]);

class RequestSource : public media::StreamAccess {
public:
    static constexpr size_t kPiece = 128;  // bytes asked for at a time

    explicit RequestSource(SocketHandle s, uint32_t answer_wait_ms = 5000) : socket_(s), wait_ms_(answer_wait_ms) {}

    // Asks in pieces of at most kPiece; stops at the first piece that does not
    // arrive whole and returns the bytes of the pieces before it.
    size_t Read(uint8_t* dst, size_t n) override;
    void Seek(uint64_t position) override;
    // Whether the last seek was acknowledged.
    bool last_seek_acknowledged() const { return seek_acked_; }

private:
    SocketHandle socket_;
    uint32_t wait_ms_;
    bool seek_acked_ = false;
};

}  // namespace ostrel
