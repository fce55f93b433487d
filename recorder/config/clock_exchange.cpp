/*
 * Moves the eight clock bytes between wire buffers and two 32-bit halves by plain copying, for
 * both the set request and the time reply.
 */
#include "recorder/config/clock_exchange.h"

#include <cstring>

namespace korvex {

void SplitDvrTime(const uint8_t bytes[8], uint32_t* dateHalf, uint32_t* timeHalf) {
    // No byte swap takes place, so a half's numeric value depends on the host's byte order;
    // JoinDvrTime restores the same bytes on the same host.
    std::memcpy(dateHalf, bytes, 4);
    std::memcpy(timeHalf, bytes + 4, 4);
}

void JoinDvrTime(uint32_t dateHalf, uint32_t timeHalf, uint8_t bytes[8]) {
    std::memcpy(bytes, &dateHalf, 4);
    std::memcpy(bytes + 4, &timeHalf, 4);
}

void BuildSetTimeRequest(uint32_t dateHalf, uint32_t timeHalf, uint8_t out[kSetTimeMessageSize]) {
    EncodeConfigRequest(kCmdSetTime, out);
    JoinDvrTime(dateHalf, timeHalf, out + kConfigHeaderSize);
}

bool ReadTimeReply(const RecvExact& recv, uint32_t* dateHalf, uint32_t* timeHalf) {
    uint8_t header[kConfigHeaderSize];
    if (!recv(header, sizeof header) || ConfigReplyCode(header) != kCmdTimeReply) return false;
    // Both halves arrive here before either output is written, so a connection that ends midway
    // changes neither.
    uint8_t halves[8];
    if (!recv(halves, sizeof halves)) return false;
    SplitDvrTime(halves, dateHalf, timeHalf);
    return true;
}

}  // namespace korvex
