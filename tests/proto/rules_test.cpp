/*
 * Pins the lookup rules of the recorder protocol: which code answers a request, how long a request
 * is, what a command is called, and what a refused login shows and ends. The larger tests walk a
 * local table of cases, each row passed straight to the function under test, so rows share no
 * state and can be added in any order. A failing row names itself by its code in hex, or by its
 * login type and status.
 */
#include <gtest/gtest.h>

#include <string>

#include "recorder/proto/commands.h"
#include "recorder/proto/login.h"

using namespace proto;

namespace {

// The plain rule is request plus one, so 0x1000 is answered by 0x1001. The exceptions break it in
// both directions: 0x1064 is answered by the lower code 0x105A, and 0x1258 shares 0x100B with
// 0x100A.
TEST(ReplyRule, Table) {
    struct Case {
        uint16_t request, reply;
    } cases[] = {
        {0x1000, 0x1001}, {0x1002, 0x1003}, {0x1004, 0x1005}, {0x1006, 0x1007},
        {0x1008, 0x1009}, {0x100A, 0x100B}, {0x100C, 0x100D}, {0x100E, 0x100F},
        {0x1018, 0x1019}, {0x101A, 0x101B}, {0x10C8, 0x10C9}, {0x10CB, 0x10CC},
        {0x10CE, 0x10CF}, {0x10D2, 0x10D3}, {0x10DC, 0x10DD}, {0x10FA, 0x10FB},
        {0x10FD, 0x10FE}, {0x1100, 0x1101}, {0x112E, 0x112F}, {0x1155, 0x1156},
        {0x11F4, 0x11F5},
        // the exceptions
        {0x1064, 0x105A}, {0x106E, 0x1073}, {0x1032, 0x1034}, {0x1258, 0x100B},
        // no reply at all
        {0x1065, kNoReply}, {0x1066, kNoReply}, {0x1067, kNoReply}, {0x1068, kNoReply},
        {0x1069, kNoReply}, {0x106A, kNoReply}, {0x106F, kNoReply}, {0x1082, kNoReply},
        {0x1083, kNoReply}, {0x112C, kNoReply}, {0x112D, kNoReply}, {0x1140, kNoReply},
        {0xE020, kNoReply}, {0xE027, kNoReply}, {0xE02E, kNoReply}, {0xE090, kNoReply},
        // just outside the keypad range the plain rule applies
        {0xE01F, 0xE020}, {0xE02F, 0xE030},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpectedReply(c.request), c.reply) << std::hex << c.request;
    // These two are the progress codes of the firmware and the package upload. The neighbour
    // 0x10D0 shows that the check matches exact codes, not a range.
    EXPECT_TRUE(IsUpgradeProgress(0x10D1));
    EXPECT_TRUE(IsUpgradeProgress(0x1103));
    EXPECT_FALSE(IsUpgradeProgress(0x10D0));
}

// A size counts the whole packet with its four leading bytes, so a bare command has size 4. Zero
// stands both for a variable length and for a code that is no request, so a caller cannot tell the
// two apart by size.
TEST(ReplyRule, RequestSizes) {
    struct Case {
        uint16_t code;
        uint32_t size;
    } cases[] = {
        {0x1000, 4},   {0x1002, 4355}, {0x100C, 4},  {0x100E, 12}, {0x101A, 522},
        {0x1032, 12},  {0x1064, 9},    {0x1065, 9},  {0x106A, 9},  {0x1066, 13},
        {0x1067, 13},  {0x1068, 13},   {0x1069, 11}, {0x106E, 12}, {0x106F, 12},
        {0x1082, 4},   {0x10C8, 8},    {0x112C, 8},  {0x1140, 6},  {0x11F4, 14},
        {0x1258, 55},  {0xE020, 4},    {0xE090, 4},
        // variable or not a request
        {0x100A, 0},   {0x10CB, 0},    {0x10FD, 0},  {0x105A, 0},  {0x1078, 0},
        {0x11F5, 0},   {0x0000, 0},    {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedRequestSize(c.code), c.size) << std::hex << c.code;
}

TEST(ReplyRule, Names) {
    EXPECT_STREQ(CommandName(0x11F4), "login");
    EXPECT_STREQ(CommandName(0x1064), "stream-open");
    EXPECT_STREQ(CommandName(0x106A), "keep-alive");
    // One code from inside the keypad range stands for the whole range, which shares a single
    // name.
    EXPECT_STREQ(CommandName(0xE025), "keypad");
    EXPECT_STREQ(CommandName(0x1234), "unknown");
}

// Types 0 and 2 share their texts, while type 1 has its own and is the one type whose refusals end
// the admin session, and then just for the statuses that have a text.
TEST(LoginRefusal, TextTable) {
    struct Case {
        uint16_t type, status;
        const char* text;  // nullptr: none
        bool ends_admin;
    } cases[] = {
        {1, 1, "IDM_M4", true},  {1, 2, "IDM_M3", true},  {1, 4, "IDM_M2", true},
        {1, 3, nullptr, false},  {1, 0, nullptr, false},  {1, 0xFFFF, nullptr, false},
        {0, 1, "IDM_M5", false}, {0, 2, "IDM_M6", false}, {0, 4, "IDM_M7", false},
        {0, 3, nullptr, false},  {2, 1, "IDM_M5", false}, {2, 2, "IDM_M6", false},
        {2, 4, "IDM_M7", false}, {2, 5, nullptr, false},  {3, 1, nullptr, false},
        {3, 4, nullptr, false},  {4, 2, nullptr, false},  {5, 1, nullptr, false},
    };
    for (const Case& c : cases) {
        const char* t = LoginRefusalText(c.type, c.status);
        // A null text needs its own branch, since a std::string must not be built from a null
        // pointer. Where a text is expected, "(none)" turns a missing one into a readable mismatch
        // instead of a crash.
        if (c.text == nullptr)
            EXPECT_EQ(t, nullptr) << c.type << "/" << c.status;
        else
            EXPECT_EQ(std::string(t ? t : "(none)"), c.text) << c.type << "/" << c.status;
        EXPECT_EQ(RefusalEndsAdminSession(c.type, c.status), c.ends_admin) << c.type << "/" << c.status;
    }
}

// Statuses 2 and 3 are kept as they are, while 1 and 4 fall back to 0.
TEST(LoginRefusal, KeptLiveStatus) {
    EXPECT_EQ(KeptLiveLoginStatus(0), 0);
    EXPECT_EQ(KeptLiveLoginStatus(1), 0);
    EXPECT_EQ(KeptLiveLoginStatus(2), 2);
    EXPECT_EQ(KeptLiveLoginStatus(3), 3);
    EXPECT_EQ(KeptLiveLoginStatus(4), 0);
}

}  // namespace
