// The recorder's four external switch outputs (query 0x1155, state 0x1156,
// set 0x1140) and its manual recording per channel (mask query 0x112E,
// reply 0x112F, start 0x112C and stop 0x112D).
#pragma once
#include <cstddef>
#include <cstdint>

namespace proto {

constexpr size_t kSwitchStateSize = 8;
constexpr size_t kSwitchSetSize = 6;
constexpr int kSwitchCount = 4;
constexpr size_t kRecordMaskReplySize = 6;
constexpr size_t kChannelRecordSize = 8;
constexpr uint16_t kSwitchStateReply = 0x1156;
constexpr uint16_t kRecordMaskReply = 0x112F;

// Switch `number` (1..4) is on in the state's bits; false for other numbers.
bool SwitchIsOn(uint32_t bits, int number);
void EncodeSwitchState(uint32_t bits, uint8_t out[kSwitchStateSize]);
// The command field and the bits of a state reply.
void DecodeSwitchState(const uint8_t in[kSwitchStateSize], uint16_t* command, uint32_t* bits);

struct SWITCHSET {
    uint8_t number = 0;  // 1..4
    uint8_t state = 0;   // 1 on, 0 off
};
void EncodeSwitchSet(const SWITCHSET& s, uint8_t out[kSwitchSetSize]);
void DecodeSwitchSet(const uint8_t in[kSwitchSetSize], SWITCHSET* s);

void EncodeRecordMaskReply(uint16_t mask, uint8_t out[kRecordMaskReplySize]);
void DecodeRecordMaskReply(const uint8_t in[kRecordMaskReplySize], uint16_t* command, uint16_t* mask);

// Start (0x112C) or stop (0x112D) the recorder's recording of a 0-based channel.
void EncodeChannelRecord(bool start, uint32_t channel, uint8_t out[kChannelRecordSize]);
// False when the command is neither start nor stop.
bool DecodeChannelRecord(const uint8_t in[kChannelRecordSize], bool* start, uint32_t* channel);

}  // namespace proto
