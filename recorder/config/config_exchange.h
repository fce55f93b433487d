// The configuration exchanges of the administrator session: fetch and write of
// DVRSYSCONFIG (0x1000/0x1001, 0x1002/0x1003) and DVRRECCONFIG
// (0x1018/0x1019, 0x101A/0x101B). The system record travels behind a
// channel count and a length; the record configuration travels bare.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"

namespace korvex {

constexpr uint16_t kCmdGetSysConfig = 0x1000;
constexpr uint16_t kCmdSysConfigReply = 0x1001;
constexpr uint16_t kCmdSetSysConfig = 0x1002;
constexpr uint16_t kCmdSetSysConfigReply = 0x1003;
constexpr uint16_t kCmdGetRecConfig = 0x1018;
constexpr uint16_t kCmdRecConfigReply = 0x1019;
constexpr uint16_t kCmdSetRecConfig = 0x101A;
constexpr uint16_t kCmdSetRecConfigReply = 0x101B;

constexpr size_t kConfigHeaderSize = 4;      // the command header
constexpr size_t kSysConfigPrefixSize = 4;   // u16 channel count, u16 length
constexpr size_t kSysConfigMessageSize = kConfigHeaderSize + kSysConfigPrefixSize + kSysConfigSize;  // 4355
constexpr size_t kRecConfigMessageSize = kConfigHeaderSize + kRecConfigSize;                         // 522
constexpr int kMaxRecorderChannels = 16;

// A header-only request (0x1000, 0x1018), or the header sent in front of the
// record configuration write (0x101A).
void EncodeConfigRequest(uint16_t code, uint8_t out[kConfigHeaderSize]);
// Command code of a 4-byte reply header.
uint16_t ConfigReplyCode(const uint8_t header[kConfigHeaderSize]);

// The recorder's channel count as the program uses it: a reported count of 0
// counts as 1, one above 16 as 16 (the records hold 16 blocks of each kind).
int ClampRecorderChannels(uint32_t reported);

// The 4 bytes after the 0x1001 header.
struct SysConfigPrefix {
    int channels = 1;                // clamped to 1..16
    uint16_t reported_channels = 0;  // as received
    uint16_t length = 0;             // body bytes that follow
};
bool DecodeSysConfigPrefix(const uint8_t* in, size_t n, SysConfigPrefix* prefix);

// What to do with a body of `length` bytes: keep the first `keep` bytes as the
// record and read and drop `discard` more, so the session stays in step. A body
// shorter than the record is read and dropped whole and the fetch fails.
struct SysConfigBodyPlan {
    bool complete = false;
    size_t keep = 0;
    size_t discard = 0;
};
SysConfigBodyPlan PlanSysConfigBody(uint16_t length);

// Receives exactly n bytes into buf; false when the connection ended first.
using RecvExact = std::function<bool(uint8_t* buf, size_t n)>;

// Reads what follows the 0x1001 header: prefix and body, by the plan above.
// On success stores the clamped channel count and the record; on failure
// (connection ended, or a short body) stores nothing.
bool ReadSysConfigReplyBody(const RecvExact& recv, int* channels, DVRSYSCONFIG* config);

// Header, channel count, length 4347 and the record: 4355 bytes. Serves the
// write (0x1002) and a recorder's reply (0x1001); the count goes out as given.
void EncodeSysConfigMessage(uint16_t code, uint16_t channels, const DVRSYSCONFIG& config,
                            uint8_t out[kSysConfigMessageSize]);
// The write: stamps the marker into *config first (the image keeps it), then
// builds the 0x1002 block with the channel count the fetch reported (kept
// within 1..16).
void BuildSetSysConfigRequest(DVRSYSCONFIG* config, int channels, uint8_t out[kSysConfigMessageSize]);

// Header and record: the reply 0x1019, or the write 0x101A (whose header and
// record the client sends with two sends).
void EncodeRecConfigMessage(uint16_t code, const DVRRECCONFIG& config, uint8_t out[kRecConfigMessageSize]);

// Sends n bytes; false when they did not all go out.
using SendBytes = std::function<bool(const uint8_t* buf, size_t n)>;

// The record configuration write: the 0x101A header through sendHeader, the
// record (fields in network order; *config itself is left as it is) through
// sendBody, then the reply header. True only when every byte went out and the
// recorder answered 0x101B.
bool WriteRecConfig(const SendBytes& sendHeader, const SendBytes& sendBody, const RecvExact& recv,
                    const DVRRECCONFIG& config);

}  // namespace korvex
