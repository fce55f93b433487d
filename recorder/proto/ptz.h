// Camera control datagrams sent on a window's datagram socket, never
// answered: PTZPACKET (13 bytes) and PTZSWITCHPACKET (11 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"

namespace proto {

constexpr size_t kPtzPacketSize = 13;
constexpr size_t kPtzSwitchPacketSize = 11;

// Control codes (body values). Pan/tilt under 0x1066; the same four codes
// mean zoom in, zoom out, focus minus, focus plus under 0x1067, and the last
// two luminance down/up under 0x1068.
enum PtzCode : uint16_t {
    kPtzCode0 = 0xE000,  // tilt up / zoom in
    kPtzCode1 = 0xE001,  // tilt down / zoom out
    kPtzCode2 = 0xE002,  // pan left / focus minus / luminance
    kPtzCode3 = 0xE003,  // pan right / focus plus / luminance
    kPtzCruise = 0xE006,
    kPtzPresetSet = 0xE00D,
    kPtzPresetCall = 0xE00E,
};
constexpr uint16_t kPtzReleaseOffset = 0x30;  // release code = press code + 0x30

struct PTZPACKET {
    CMDHEADER header{0, kCmdPtzPanTilt};
    uint8_t session = 0;
    uint16_t code = 0;
    uint32_t channel = 0;
    uint16_t param = 0;  // preset number for the preset codes, else 0
};

struct PTZSWITCHPACKET {
    CMDHEADER header{0, kCmdPtzSwitch};
    uint8_t session = 0;
    uint8_t switch_number = 0;  // 1..5
    uint8_t state = 0;          // 1 on, 0 off
    uint32_t channel = 0;
};

// Command of a camera-control group: 0 pan/tilt, 1 lens, 2 picture; 0 otherwise.
uint16_t PtzCommandForGroup(int group);
PTZPACKET MakePtzPacket(uint16_t command, uint8_t session, uint16_t code, uint32_t channel,
                        uint16_t param);
PTZSWITCHPACKET MakePtzSwitchPacket(uint8_t session, uint8_t switch_number, bool on,
                                    uint32_t channel);

void EncodePtzPacket(const PTZPACKET& p, uint8_t out[kPtzPacketSize]);
bool DecodePtzPacket(const uint8_t* in, size_t n, PTZPACKET* p);
void EncodePtzSwitchPacket(const PTZSWITCHPACKET& p, uint8_t out[kPtzSwitchPacketSize]);
bool DecodePtzSwitchPacket(const uint8_t* in, size_t n, PTZSWITCHPACKET* p);

// Whether `code` is one a client sends under `command` (0x1066..0x1068).
bool IsKnownPtzCode(uint16_t command, uint16_t code);

}  // namespace proto
