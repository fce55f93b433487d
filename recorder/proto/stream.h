// Live stream control over a window's datagram socket: STREAMREQUEST (open,
// close, keep-alive; 9 bytes) and the recorder's STREAMREPLY (16 bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"

namespace proto {

constexpr size_t kStreamRequestSize = 9;
constexpr size_t kStreamReplySize = 16;
// Reserved word of a video window's open request (bytes 01 00).
constexpr uint16_t kLiveOpenReserved = 0x0100;
// Channel number asking for all channels of a 16-channel recorder.
constexpr uint32_t kAllChannels = 0x80;

enum Transport : uint8_t {
    kTransportTcp = 0,
    kTransportUdp = 1,
    kTransportMulticast = 2,
};

enum VideoStandard : uint8_t {
    kStandardPal = 0,
    kStandardNtsc = 1,
};

struct STREAMREQUEST {
    CMDHEADER header;
    uint8_t session = 0;
    uint32_t channel = 0;  // the frame view sends a channel mask in open, 0 otherwise
};

struct STREAMREPLY {
    CMDHEADER header{0, kCmdStreamReply};
    uint8_t audio = 0;       // 1: the stream carries sound
    uint8_t quality = 0;     // 0..4
    uint8_t frame_rate = 0;  // code: rate divisor 2^code
    uint8_t standard = 0;    // VideoStandard
    uint8_t resolution = 0;  // 0: 352 wide, 1: 704 wide
    uint8_t transport = 0;   // Transport
    uint32_t group = 0;      // multicast group, first byte the highest (transport 2 only)
    uint16_t port = 0;       // multicast port (transport 2 only)
};

STREAMREQUEST MakeStreamOpen(uint8_t session, uint32_t channel);
STREAMREQUEST MakeStreamClose(uint8_t session, uint32_t channel);
STREAMREQUEST MakeKeepAlive(uint8_t session, uint32_t channel);
// The frame view's open request: reserved 00 00 and a channel mask.
STREAMREQUEST MakeFrameViewOpen(uint8_t session, uint32_t mask);

void EncodeStreamRequest(const STREAMREQUEST& r, uint8_t out[kStreamRequestSize]);
bool DecodeStreamRequest(const uint8_t* in, size_t n, STREAMREQUEST* r);
void EncodeStreamReply(const STREAMREPLY& r, uint8_t out[kStreamReplySize]);
bool DecodeStreamReply(const uint8_t* in, size_t n, STREAMREPLY* r);

// Dotted text of a group address ("%d.%d.%d.%d", highest byte first).
std::string GroupText(uint32_t group);
// Parses dotted IPv4 text into the host-order value; false when malformed.
bool ParseGroupText(const std::string& text, uint32_t* group);

}  // namespace proto
