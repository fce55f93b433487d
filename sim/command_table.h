// The recorder's own reading of the command index: how each request arrives,
// how many bytes it has and what answers it. It is kept apart from the
// client's protocol rules so that a misreading of the index made on one side
// shows up as a violation or a test failure instead of passing silently.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {

enum class Carrier : uint8_t {
    kTcp,       // a request on a logged-in TCP session
    kUdp,       // a datagram to the command port
    kTcpOrUdp,  // 0x1065: a datagram, or on the frame view's TCP session
};

struct CommandRule {
    uint16_t code;
    Carrier carrier;
    uint32_t request_size;  // header included; 0 when the size varies
    uint16_t reply;         // 0: nothing answers it
    uint32_t reply_size;    // header included; 0 when it varies or there is no reply
};

// The rule for a request code; null for codes that are no request.
const CommandRule* FindCommandRule(uint16_t code);
// Every rule, in code order (the keypad range as one row per key).
const CommandRule* CommandRules(size_t* count);

// A camera-control code the recorder acts on under one of the datagram
// commands 0x1066 (pan and tilt, presets, cruise), 0x1067 (lens) and 0x1068
// (picture); `action` names it in the log.
struct PtzCodeRule {
    uint16_t command;
    uint16_t code;
    const char* action;
};

// The rule for that pair; null when the recorder does not know the code there.
const PtzCodeRule* FindPtzCodeRule(uint16_t command, uint16_t code);

// A talk session: a login of this type turns its TCP connection into a
// stream of talk frames both ways. What the recorder expects of each frame
// the client sends: a 16-byte frame header, then one audio block.
constexpr uint16_t kTalkLoginType = 3;
struct TalkFrameRule {
    uint8_t magic[4];
    uint32_t header_size;
    uint32_t back_link;      // always this
    uint32_t time;           // always this
    uint8_t channel;         // while the talker captures
    uint8_t stopped_channel; // a frame built while its capture is stopped
    uint8_t type;            // audio
    uint16_t length;         // the block: 4-byte block header, 320 samples in 4 bits
    uint32_t block_header_size;
    uint8_t max_step_index;
    uint32_t sample_rate;
};
const TalkFrameRule& TalkFrame();

}  // namespace sim
