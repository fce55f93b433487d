/*
 * Reads and positions a peer's data over a socket by sending a fixed-size request and waiting for
 * its answer before the next one. Exchanges must not overlap, because answers are matched to
 * requests by order alone.
 */
#include "media/ostrel/request.h"

#include "media/common/bytes.h"

namespace ostrel {

// Fields are big-endian: a read of 128 bytes goes out as 00 00 10 70 00 00 00 00 00 00 00 80.
void EncodeDataRequest(uint16_t command, uint32_t argument, uint8_t out[kDataRequestSize]) {
    media::PutU16BE(out, 0);
    media::PutU16BE(out + 2, command);
    media::PutU32BE(out + 4, 0);
    media::PutU32BE(out + 8, argument);
}

bool IsSeekAck(const uint8_t answer[kSeekAnswerSize]) { return media::GetU16BE(answer + 2) == CMD_SEEK_ACK; }

size_t RequestSource::Read(uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        // A read of 300 bytes becomes requests for 128, 128 and 44; if the last fails, 256 is
        // returned.
        const size_t piece = n - done < kPiece ? n - done : kPiece;
        uint8_t request[kDataRequestSize];
        EncodeDataRequest(CMD_READ_DATA, uint32_t(piece), request);
        if (!SendAll(socket_, request, sizeof request)) break;
        if (!RecvExact(socket_, dst + done, piece, wait_ms_)) break;
        done += piece;
    }
    return done;
}

void RequestSource::Seek(uint64_t position) {
    uint8_t request[kDataRequestSize];
    // The peer's positions are 32-bit; callers stay below 4 GB.
    EncodeDataRequest(CMD_SEEK_DATA, uint32_t(position), request);
    uint8_t answer[kSeekAnswerSize];
    // The order matters: the answer is awaited only after a full send, and examined only once all
    // four bytes are there.
    seek_acked_ = SendAll(socket_, request, sizeof request) && RecvExact(socket_, answer, sizeof answer, wait_ms_) &&
                  IsSeekAck(answer);
}

}  // namespace ostrel
