/*
 * Packs and unpacks the small fixed-size packets for switch outputs and manual recording: a 4-byte
 * command header, then the value. The decoders take no length, so the caller must hold a whole
 * packet first. Only DecodeChannelRecord checks the command; the state and mask decoders hand it
 * back for the caller to compare, and DecodeSwitchSet does not look at it.
 */
#include "recorder/proto/switches.h"

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"

namespace proto {

bool SwitchIsOn(uint32_t bits, int number) {
    // The range test runs first and keeps the shift count within 0..3; switch 3 tests bit 2, so
    // bits 0x4 give true.
    return number >= 1 && number <= kSwitchCount && (bits >> (number - 1) & 1u) != 0;
}

void EncodeSwitchState(uint32_t bits, uint8_t out[kSwitchStateSize]) {
    EncodeBareCommand(kSwitchStateReply, out);
    base::PutU32BE(out + kCmdHeaderSize, bits);
}

void DecodeSwitchState(const uint8_t in[kSwitchStateSize], uint16_t* command, uint32_t* bits) {
    *command = CommandCodeOf(in);
    *bits = base::GetU32BE(in + kCmdHeaderSize);
}

void EncodeSwitchSet(const SWITCHSET& s, uint8_t out[kSwitchSetSize]) {
    EncodeBareCommand(kCmdSetSwitch, out);
    out[4] = s.number;
    out[5] = s.state;
}

void DecodeSwitchSet(const uint8_t in[kSwitchSetSize], SWITCHSET* s) {
    s->number = in[4];
    s->state = in[5];
}

void EncodeRecordMaskReply(uint16_t mask, uint8_t out[kRecordMaskReplySize]) {
    EncodeBareCommand(kRecordMaskReply, out);
    base::PutU16BE(out + kCmdHeaderSize, mask);
}

void DecodeRecordMaskReply(const uint8_t in[kRecordMaskReplySize], uint16_t* command, uint16_t* mask) {
    *command = CommandCodeOf(in);
    *mask = base::GetU16BE(in + kCmdHeaderSize);
}

void EncodeChannelRecord(bool start, uint32_t channel, uint8_t out[kChannelRecordSize]) {
    EncodeBareCommand(start ? kCmdRecordStart : kCmdRecordStop, out);
    base::PutU32BE(out + kCmdHeaderSize, channel);
}

bool DecodeChannelRecord(const uint8_t in[kChannelRecordSize], bool* start, uint32_t* channel) {
    const uint16_t command = CommandCodeOf(in);
    // Refused before start and channel are written, so both keep their old values on false.
    if (command != kCmdRecordStart && command != kCmdRecordStop) return false;
    *start = command == kCmdRecordStart;
    *channel = base::GetU32BE(in + kCmdHeaderSize);
    return true;
}

}  // namespace proto
