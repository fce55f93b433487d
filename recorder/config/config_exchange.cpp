/*
 * Builds and reads the messages that carry the two configuration records, leaving the field layout
 * to the record encoders and the transport to callbacks. A system record reply goes through prefix
 * decoding, then a plan of how many bytes to keep and drop, then the reads that carry out that
 * plan. Writes fill one contiguous message buffer, with the header first.
 */
#include "recorder/config/config_exchange.h"

#include "base/bytes.h"
#include "recorder/proto/cmdheader.h"

namespace korvex {

void EncodeConfigRequest(uint16_t code, uint8_t out[kConfigHeaderSize]) { proto::EncodeBareCommand(code, out); }

uint16_t ConfigReplyCode(const uint8_t header[kConfigHeaderSize]) { return proto::CommandCodeOf(header); }

int ClampRecorderChannels(uint32_t reported) {
    // The result bounds work on per-channel blocks: 0 gives 1, 20 gives 16.
    if (reported < 1) return 1;
    if (reported > uint32_t(kMaxRecorderChannels)) return kMaxRecorderChannels;
    return int(reported);
}

bool DecodeSysConfigPrefix(const uint8_t* in, size_t n, SysConfigPrefix* prefix) {
    if (in == nullptr || prefix == nullptr || n < kSysConfigPrefixSize) return false;
    prefix->reported_channels = base::GetU16BE(in);
    prefix->channels = ClampRecorderChannels(prefix->reported_channels);
    prefix->length = base::GetU16BE(in + 2);
    return true;
}

SysConfigBodyPlan PlanSysConfigBody(uint16_t length) {
    SysConfigBodyPlan plan;
    if (length < kSysConfigSize) {
        // keep stays 0, so a length of 100 means 100 bytes dropped and no record.
        plan.discard = length;
        return plan;
    }
    plan.complete = true;
    plan.keep = kSysConfigSize;
    // The test above keeps this from wrapping; a length of 4400 gives 4400 - 4347 = 53 bytes to
    // drop.
    plan.discard = length - kSysConfigSize;
    return plan;
}

bool ReadSysConfigReplyBody(const RecvExact& recv, int* channels, DVRSYSCONFIG* config) {
    uint8_t raw[kSysConfigSize];
    if (!recv(raw, kSysConfigPrefixSize)) return false;
    SysConfigPrefix prefix;
    DecodeSysConfigPrefix(raw, kSysConfigPrefixSize, &prefix);
    const SysConfigBodyPlan plan = PlanSysConfigBody(prefix.length);
    // The prefix has already been decoded out of raw, so the record may overwrite it from the
    // start of the buffer.
    if (plan.keep > 0 && !recv(raw, plan.keep)) return false;
    uint8_t scratch[1024];
    // Drops the surplus in pieces that fit scratch: 2500 bytes go as 1024, 1024 and 452.
    for (size_t left = plan.discard; left > 0;) {
        const size_t n = left < sizeof scratch ? left : sizeof scratch;
        if (!recv(scratch, n)) return false;
        left -= n;
    }
    // This test must follow the draining loop; returning earlier would leave body bytes to be
    // taken for the next reply's header.
    if (!plan.complete) return false;
    DecodeSysConfig(raw, plan.keep, config);
    *channels = prefix.channels;
    return true;
}

void EncodeSysConfigMessage(uint16_t code, uint16_t channels, const DVRSYSCONFIG& config,
                            uint8_t out[kSysConfigMessageSize]) {
    proto::EncodeBareCommand(code, out);
    base::PutU16BE(out + 4, channels);
    base::PutU16BE(out + 6, uint16_t(kSysConfigSize));
    EncodeSysConfig(config, out + kConfigHeaderSize + kSysConfigPrefixSize);
}

void BuildSetSysConfigRequest(DVRSYSCONFIG* config, int channels, uint8_t out[kSysConfigMessageSize]) {
    // The marker has to be set before encoding, because the message is made from *config.
    config->marker = kSysConfigMarker;
    // A negative count is turned into 0 before the unsigned cast, so it clamps to 1 instead of
    // becoming a huge number that clamps to 16.
    EncodeSysConfigMessage(kCmdSetSysConfig, uint16_t(ClampRecorderChannels(channels < 0 ? 0u : uint32_t(channels))),
                           *config, out);
}

void EncodeRecConfigMessage(uint16_t code, const DVRRECCONFIG& config, uint8_t out[kRecConfigMessageSize]) {
    proto::EncodeBareCommand(code, out);
    EncodeRecConfig(config, out + kConfigHeaderSize);
}

bool WriteRecConfig(const SendBytes& sendHeader, const SendBytes& sendBody, const RecvExact& recv,
                    const DVRRECCONFIG& config) {
    uint8_t message[kRecConfigMessageSize];
    EncodeRecConfigMessage(kCmdSetRecConfig, config, message);
    // The order is fixed: header, record, then the wait for the answer; a failed send returns at
    // once without waiting for a reply.
    if (!sendHeader(message, kConfigHeaderSize)) return false;
    if (!sendBody(message + kConfigHeaderSize, kRecConfigSize)) return false;
    uint8_t reply[kConfigHeaderSize];
    return recv(reply, sizeof reply) && ConfigReplyCode(reply) == kCmdSetRecConfigReply;
}

}  // namespace korvex
