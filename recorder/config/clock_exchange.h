// The recorder's clock over the administrator session: 0x100C reads it, 0x100E
// sets it. Both carry a DVRTIME as two opaque 4-byte halves, the date half
// (year, month, day) and the time half (hour, minute, second, reserved),
// bytes exactly as they stand on the wire.
#pragma once
#include <cstddef>
#include <cstdint>

#include "recorder/config/config_exchange.h"

namespace korvex {

constexpr uint16_t kCmdGetTime = 0x100C;
constexpr uint16_t kCmdTimeReply = 0x100D;
constexpr uint16_t kCmdSetTime = 0x100E;
constexpr uint16_t kCmdSetTimeReply = 0x100F;
constexpr size_t kSetTimeMessageSize = 12;

// The halves of an 8-byte DVRTIME as they stand, and back.
void SplitDvrTime(const uint8_t bytes[8], uint32_t* dateHalf, uint32_t* timeHalf);
void JoinDvrTime(uint32_t dateHalf, uint32_t timeHalf, uint8_t bytes[8]);

// Header 0x100E, the date half, the time half.
void BuildSetTimeRequest(uint32_t dateHalf, uint32_t timeHalf, uint8_t out[kSetTimeMessageSize]);

// Reads the 0x100D reply: header, then the two halves in arrival order. False
// when the connection ended first or the reply carries another command (the
// halves are then left as they were).
bool ReadTimeReply(const RecvExact& recv, uint32_t* dateHalf, uint32_t* timeHalf);

}  // namespace korvex
