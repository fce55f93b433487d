/*
 * Holds the command tables as constant data and answers lookups into them: by request code, by the
 * pair of camera command and control code, and for the one set of talk frame values. The two
 * searches scan from the front and return a pointer to the matching row or null, so a caller must
 * test the result before use. Nothing here changes at run time, so the lookups need no lock.
 */
#include "sim/command_table.h"

namespace sim {

namespace {

constexpr Carrier T = Carrier::kTcp;
constexpr Carrier U = Carrier::kUdp;

// code, carrier, request bytes, reply code, reply bytes.
constexpr CommandRule kRules[] = {
    {0x1000, T, 4, 0x1001, 0},             // reply: 4 + channels + length + record
    {0x1002, T, 4 + 2 + 2 + 4347, 0x1003, 4},
    {0x1004, T, 4, 0x1005, 0},             // reply: count block + 32 per record
    {0x1006, T, 4, 0x1007, 0},
    {0x1008, T, 4, 0x1009, 4 + 64},
    {0x100A, T, 0, 0x100B, 0},             // 4 + 26, + 4 per further channel
    {0x100C, T, 4, 0x100D, 4 + 8},
    {0x100E, T, 12, 0x100F, 4},
    {0x1018, T, 4, 0x1019, 4 + 518},
    {0x101A, T, 4 + 518, 0x101B, 4},
    {0x1032, T, 12, 0x1034, 0},            // the file's bytes follow the header
    {0x1064, U, 9, 0x105A, 16},
    {0x1065, Carrier::kTcpOrUdp, 9, 0, 0},
    {0x1066, U, 13, 0, 0},
    {0x1067, U, 13, 0, 0},
    {0x1068, U, 13, 0, 0},
    {0x1069, U, 11, 0, 0},
    {0x106A, U, 9, 0, 0},
    {0x106E, T, 12, 0x1073, 4},
    {0x106F, T, 12, 0, 0},
    {0x1082, T, 4, 0, 0},
    {0x1083, T, 4, 0, 0},
    {0x10C8, T, 8, 0x10C9, 4},
    {0x10CB, T, 0, 0x10CC, 4},             // 4 + 1..1024
    {0x10CE, T, 8, 0x10CF, 4},
    {0x10D2, T, 4, 0x10D3, 4},
    {0x10DC, T, 4, 0x10DD, 4},
    {0x10FA, T, 8, 0x10FB, 4},
    {0x10FD, T, 0, 0x10FE, 4},             // 4 + 1..1024
    {0x1100, T, 8, 0x1101, 4},
    {0x112C, T, 8, 0, 0},
    {0x112D, T, 8, 0, 0},
    {0x112E, T, 4, 0x112F, 4 + 2},
    {0x1140, T, 6, 0, 0},
    {0x1155, T, 4, 0x1156, 8},
    {0x11F4, T, 14, 0x11F5, 7},
    {0x1258, T, 4 + 26 + 25, 0x100B, 0},
    // The split keypad's keys: a bare header, no reply.
    {0xE020, T, 4, 0, 0}, {0xE021, T, 4, 0, 0}, {0xE022, T, 4, 0, 0}, {0xE023, T, 4, 0, 0},
    {0xE024, T, 4, 0, 0}, {0xE025, T, 4, 0, 0}, {0xE026, T, 4, 0, 0}, {0xE027, T, 4, 0, 0},
    {0xE028, T, 4, 0, 0}, {0xE029, T, 4, 0, 0}, {0xE02A, T, 4, 0, 0}, {0xE02B, T, 4, 0, 0},
    {0xE02C, T, 4, 0, 0}, {0xE02D, T, 4, 0, 0}, {0xE02E, T, 4, 0, 0}, {0xE090, T, 4, 0, 0},
};

}  // namespace

// The scan does not depend on row order; if a code were entered twice, the first row would win.
// The pointer leads into static data and stays valid for the whole run.
const CommandRule* FindCommandRule(uint16_t code) {
    for (const CommandRule& r : kRules)
        if (r.code == code) return &r;
    return nullptr;
}

// The count is worked out from the array itself, so a new row is included without a second edit.
const CommandRule* CommandRules(size_t* count) {
    *count = sizeof kRules / sizeof kRules[0];
    return kRules;
}

namespace {

// Press codes; a release is the press code + 0x30.
constexpr PtzCodeRule kPtzCodes[] = {
    {0x1066, 0xE000, "tilt-up"},        {0x1066, 0xE030, "tilt-up-end"},
    {0x1066, 0xE001, "tilt-down"},      {0x1066, 0xE031, "tilt-down-end"},
    {0x1066, 0xE002, "pan-left"},       {0x1066, 0xE032, "pan-left-end"},
    {0x1066, 0xE003, "pan-right"},      {0x1066, 0xE033, "pan-right-end"},
    {0x1066, 0xE006, "cruise"},         {0x1066, 0xE00D, "preset-set"},
    {0x1066, 0xE00E, "preset-call"},
    {0x1067, 0xE000, "zoom-in"},        {0x1067, 0xE030, "zoom-in-end"},
    {0x1067, 0xE001, "zoom-out"},       {0x1067, 0xE031, "zoom-out-end"},
    {0x1067, 0xE002, "focus-minus"},    {0x1067, 0xE032, "focus-minus-end"},
    {0x1067, 0xE003, "focus-plus"},     {0x1067, 0xE033, "focus-plus-end"},
    {0x1068, 0xE002, "luminance-down"}, {0x1068, 0xE032, "luminance-down-end"},
    {0x1068, 0xE003, "luminance-up"},   {0x1068, 0xE033, "luminance-up-end"},
};

}  // namespace

// Both values must match because the codes repeat: 0xE002 is pan-left under 0x1066, focus-minus
// under 0x1067 and luminance-down under 0x1068, while 0xE000 under 0x1068 has no row and gives
// null.
const PtzCodeRule* FindPtzCodeRule(uint16_t command, uint16_t code) {
    for (const PtzCodeRule& r : kPtzCodes)
        if (r.command == command && r.code == code) return &r;
    return nullptr;
}

const TalkFrameRule& TalkFrame() {
    // The block length of 164 is 4 header bytes plus 320 samples at 4 bits, 320 / 2 = 160 bytes;
    // at 8000 samples a second one frame carries 40 ms. Static storage keeps the returned
    // reference valid.
    static constexpr TalkFrameRule kTalk = {{0x55, 0xAA, 0xAA, 0x55}, 16, 0, 0, 16, 255, 3, 164, 4, 88, 8000};
    return kTalk;
}

}  // namespace sim
