/*
 * Builds, packs and checks the camera control datagrams. Both kinds start with the command header
 * and the session byte at offset 4, then differ in layout. Numbers after that byte sit at odd
 * offsets, so they go through the big-endian byte helpers rather than a struct copy. The decoders
 * do not compare the command with the packet kind, which is left to the caller.
 */
#include "recorder/proto/ptz.h"

#include "base/bytes.h"

namespace proto {

uint16_t PtzCommandForGroup(int group) {
    switch (group) {
    case 0: return kCmdPtzPanTilt;
    case 1: return kCmdPtzLens;
    case 2: return kCmdPtzPicture;
    default: return 0;
    }
}

PTZPACKET MakePtzPacket(uint16_t command, uint8_t session, uint16_t code, uint32_t channel,
                        uint16_t param) {
    PTZPACKET p;
    p.header.command = command;
    p.session = session;
    p.code = code;
    p.channel = channel;
    p.param = param;
    return p;
}

PTZSWITCHPACKET MakePtzSwitchPacket(uint8_t session, uint8_t switch_number, bool on,
                                    uint32_t channel) {
    // The command is not set here: it comes from the struct's default header.
    PTZSWITCHPACKET p;
    p.session = session;
    p.switch_number = switch_number;
    p.state = on ? 1 : 0;
    p.channel = channel;
    return p;
}

void EncodePtzPacket(const PTZPACKET& p, uint8_t out[kPtzPacketSize]) {
    EncodeCmdHeader(p.header, out);
    out[4] = p.session;
    base::PutU16BE(out + 5, p.code);
    base::PutU32BE(out + 7, p.channel);
    base::PutU16BE(out + 11, p.param);
}

bool DecodePtzPacket(const uint8_t* in, size_t n, PTZPACKET* p) {
    // The size test comes first, so a short datagram leaves *p untouched and the reads up to byte
    // 12 stay inside the input.
    if (n < kPtzPacketSize || !DecodeCmdHeader(in, n, &p->header)) return false;
    p->session = in[4];
    p->code = base::GetU16BE(in + 5);
    p->channel = base::GetU32BE(in + 7);
    p->param = base::GetU16BE(in + 11);
    return true;
}

void EncodePtzSwitchPacket(const PTZSWITCHPACKET& p, uint8_t out[kPtzSwitchPacketSize]) {
    EncodeCmdHeader(p.header, out);
    out[4] = p.session;
    out[5] = p.switch_number;
    out[6] = p.state;
    base::PutU32BE(out + 7, p.channel);
}

bool DecodePtzSwitchPacket(const uint8_t* in, size_t n, PTZSWITCHPACKET* p) {
    if (n < kPtzSwitchPacketSize || !DecodeCmdHeader(in, n, &p->header)) return false;
    p->session = in[4];
    p->switch_number = in[5];
    p->state = in[6];
    p->channel = base::GetU32BE(in + 7);
    return true;
}

// Release codes are mapped back to their press code, so one lower bound serves both in the picture
// group: 0xE032 becomes 0xE002 and passes, 0xE031 becomes 0xE001 and fails. Cruise and preset
// codes have no release form, so 0xE036 is refused.
bool IsKnownPtzCode(uint16_t command, uint16_t code) {
    const uint16_t release0 = kPtzCode0 + kPtzReleaseOffset;
    bool pressed = code >= kPtzCode0 && code <= kPtzCode3;
    bool released = code >= release0 && code <= release0 + 3;
    uint16_t press = released ? uint16_t(code - kPtzReleaseOffset) : code;
    switch (command) {
    case kCmdPtzPanTilt:
        return pressed || released || code == kPtzCruise || code == kPtzPresetSet ||
               code == kPtzPresetCall;
    case kCmdPtzLens:
        return pressed || released;
    case kCmdPtzPicture:
        return (pressed || released) && press >= kPtzCode2;
    default:
        return false;
    }
}

}  // namespace proto
