/*
 * Checks the fixed-size packets of the command connection byte for byte: login, stream requests
 * and replies, camera control and time setting. Most tests build a record, encode it, compare the
 * hex text and decode it again, then offer one byte too few and expect a refusal. The packets
 * share a four-byte header, a reserved word and a command, both with the high byte first. A
 * decoder that returns true says that the packet could be read, not that its answer is a good one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/hex.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/dvrtime.h"
#include "recorder/proto/login.h"
#include "recorder/proto/ptz.h"
#include "recorder/proto/stream.h"

using namespace proto;
using testsupport::Hex;

namespace {

template <size_t N>
std::vector<uint8_t> V(const uint8_t (&a)[N]) { return std::vector<uint8_t>(a, a + N); }

TEST(CmdHeader, EncodeDecode) {
    uint8_t out[4];
    EncodeCmdHeader(CMDHEADER{0x0100, 0x1064}, out);
    EXPECT_EQ(Hex(out, 4), "01 00 10 64");
    EncodeBareCommand(kCmdReportsOn, out);
    // A bare command is the header alone with a zero reserved word.
    EXPECT_EQ(Hex(out, 4), "00 00 10 82");
    CMDHEADER h;
    const uint8_t in[] = {0xAB, 0xCD, 0x11, 0xF5};
    ASSERT_TRUE(DecodeCmdHeader(in, 4, &h));
    // A reserved word other than zero is passed on and does not make the header invalid.
    EXPECT_EQ(h.reserved, 0xABCD);
    EXPECT_EQ(h.command, 0x11F5);
    EXPECT_FALSE(DecodeCmdHeader(in, 3, &h));
    // A null pointer is refused even when the length given is enough.
    EXPECT_FALSE(DecodeCmdHeader(nullptr, 4, &h));
}

// The text is what comes back after decoding, which differs from the password when that was null
// or too long.
struct LoginCase {
    uint16_t type;
    const char* password;
    const char* bytes;
    const char* text;
};

// Four bytes of header, two of type and eight of password make 14. A null password gives the same
// eight zeros as an empty one, so the two cannot be told apart afterwards.
const LoginCase kLoginCases[] = {
    {0, "123456", "00 00 11 f4 00 00 31 32 33 34 35 36 00 00", "123456"},
    {1, "", "00 00 11 f4 00 01 00 00 00 00 00 00 00 00", ""},
    {2, nullptr, "00 00 11 f4 00 02 00 00 00 00 00 00 00 00", ""},
    // eight characters travel without a terminator; a ninth is cut
    {3, "abcdefgh", "00 00 11 f4 00 03 61 62 63 64 65 66 67 68", "abcdefgh"},
    {4, "abcdefghi", "00 00 11 f4 00 04 61 62 63 64 65 66 67 68", "abcdefgh"},
    {1, "a", "00 00 11 f4 00 01 61 00 00 00 00 00 00 00", "a"},
};

TEST(Login, RequestBytesTable) {
    for (const LoginCase& c : kLoginCases) {
        uint8_t out[kLoginRequestSize];
        // Filled with 0xEE so that a byte the encoder leaves unwritten shows up in the hex text
        // instead of passing as a zero.
        std::memset(out, 0xEE, sizeof out);
        LOGINREQUEST r = MakeLoginRequest(c.type, c.password);
        EncodeLoginRequest(r, out);
        EXPECT_EQ(Hex(out, sizeof out), c.bytes) << (c.password ? c.password : "(null)");
        EXPECT_EQ(LoginPassword(r), c.text);
        LOGINREQUEST back;
        ASSERT_TRUE(DecodeLoginRequest(out, sizeof out, &back));
        EXPECT_EQ(back.header.command, kCmdLogin);
        EXPECT_EQ(back.header.reserved, 0);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(LoginPassword(back), c.text);
        EXPECT_FALSE(DecodeLoginRequest(out, sizeof out - 1, &back));
    }
}

// The x behind the NUL is in the field but not in the password; other senders may leave such
// remains there.
TEST(Login, PasswordStopsAtNulInsideField) {
    const uint8_t in[] = {0, 0, 0x11, 0xF4, 0, 1, 'a', 'b', 0, 'x', 0, 0, 0, 0};
    LOGINREQUEST r;
    ASSERT_TRUE(DecodeLoginRequest(in, sizeof in, &r));
    EXPECT_EQ(LoginPassword(r), "ab");
}

TEST(Login, ReplyBytes) {
    LOGINREPLY r;
    r.session = 0x2A;
    r.status = 0x0103;
    uint8_t out[kLoginReplySize];
    EncodeLoginReply(r, out);
    // The session is a single byte and the status two, so 0x0103 follows as 01 03 and the reply is
    // 7 bytes long.
    EXPECT_EQ(Hex(out, sizeof out), "00 00 11 f5 2a 01 03");

    // A reply's reserved word is never looked at: only the code decides.
    const uint8_t accepted[] = {0x12, 0x34, 0x11, 0xF5, 7, 0x00, 0x03};
    LOGINREPLY back;
    ASSERT_TRUE(DecodeLoginReply(accepted, sizeof accepted, &back));
    EXPECT_TRUE(LoginAccepted(back));
    EXPECT_EQ(back.session, 7);
    EXPECT_EQ(back.status, 3);

    const uint8_t refused[] = {0, 0, 0x11, 0xF6, 0, 0x00, 0x04};
    // A refusal decodes just as well as an acceptance, and its status, here 4, can be read.
    // Callers must ask LoginAccepted as well: 0x11F5 accepts, 0x11F6 does not.
    ASSERT_TRUE(DecodeLoginReply(refused, sizeof refused, &back));
    EXPECT_FALSE(LoginAccepted(back));
    EXPECT_EQ(back.status, 4);
    EXPECT_FALSE(DecodeLoginReply(refused, 6, &back));
}

// The last four bytes do not always hold a plain channel number: kAllChannels travels there as
// 0x80, and the frame view puts a 16-bit value there.
TEST(Stream, RequestBytesTable) {
    struct Case {
        STREAMREQUEST r;
        const char* bytes;
    } cases[] = {
        {MakeStreamOpen(0x05, 3), "01 00 10 64 05 00 00 00 03"},
        {MakeStreamClose(0x05, 3), "00 00 10 65 05 00 00 00 03"},
        {MakeKeepAlive(0xFF, 15), "00 00 10 6a ff 00 00 00 0f"},
        {MakeStreamOpen(1, kAllChannels), "01 00 10 64 01 00 00 00 80"},
        {MakeFrameViewOpen(9, 0x8001), "00 00 10 64 09 00 00 80 01"},
        {MakeStreamClose(9, 0), "00 00 10 65 09 00 00 00 00"},
    };
    for (const Case& c : cases) {
        uint8_t out[kStreamRequestSize];
        EncodeStreamRequest(c.r, out);
        EXPECT_EQ(Hex(out, sizeof out), c.bytes);
        STREAMREQUEST back;
        ASSERT_TRUE(DecodeStreamRequest(out, sizeof out, &back));
        EXPECT_EQ(back.header.reserved, c.r.header.reserved);
        EXPECT_EQ(back.header.command, c.r.header.command);
        EXPECT_EQ(back.session, c.r.session);
        EXPECT_EQ(back.channel, c.r.channel);
        EXPECT_FALSE(DecodeStreamRequest(out, 8, &back));
    }
}

TEST(Stream, ReplyBytes) {
    STREAMREPLY r;
    r.audio = 1;
    r.quality = 2;
    r.frame_rate = 1;
    r.standard = kStandardNtsc;
    r.resolution = 1;
    r.transport = kTransportMulticast;
    r.group = 0xE0010203;  // 224.1.2.3
    r.port = 0x1F90;
    uint8_t out[kStreamReplySize];
    EncodeStreamReply(r, out);
    // Six single bytes after the header, from audio to transport, then the group in four bytes and
    // the port in two: 1f 90 is 8080.
    EXPECT_EQ(Hex(out, sizeof out), "00 00 10 5a 01 02 01 01 01 02 e0 01 02 03 1f 90");
    STREAMREPLY back;
    ASSERT_TRUE(DecodeStreamReply(out, sizeof out, &back));
    EXPECT_EQ(back.header.command, kCmdStreamReply);
    EXPECT_EQ(back.audio, 1);
    EXPECT_EQ(back.quality, 2);
    EXPECT_EQ(back.frame_rate, 1);
    EXPECT_EQ(back.standard, kStandardNtsc);
    EXPECT_EQ(back.resolution, 1);
    EXPECT_EQ(back.transport, kTransportMulticast);
    EXPECT_EQ(back.group, 0xE0010203u);
    EXPECT_EQ(back.port, 8080);
    EXPECT_EQ(GroupText(back.group), "224.1.2.3");
    EXPECT_FALSE(DecodeStreamReply(out, 15, &back));
}

TEST(Stream, GroupText) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"224.1.2.3", true, 0xE0010203}, {"255.255.255.255", true, 0xFFFFFFFF},
        {"0.0.0.0", true, 0},            {"224.1.2", false, 0},
        {"224.1.2.3.4", false, 0},       {"224.1.2.256", false, 0},
        {"224.1..3", false, 0},          {"224.1.2.3x", false, 0},
        {"", false, 0},                  {"0224.1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        // A marker value: when parsing fails the caller's variable must keep what it held, even if
        // some parts were already read.
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(ParseGroupText(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            // Accepted texts must come back unchanged, which holds because none of them has
            // leading zeros.
            EXPECT_EQ(GroupText(v), c.text);
        } else {
            EXPECT_EQ(v, 0xDEADBEEFu) << c.text;
        }
    }
}

// The group picks the command: 0, 1 and 2 give 0x1066, 0x1067 and 0x1068. Then come the session in
// one byte, the code in two, the channel in four and the parameter in two, 13 bytes in all. The
// preset row has parameter 12, which ends the packet as 00 0c.
TEST(Ptz, PacketBytesTable) {
    struct Case {
        int group;
        uint16_t code;
        uint16_t param;
        const char* bytes;
    } cases[] = {
        // pan left pressed and released on channel 2, session 0x11
        {0, 0xE002, 0, "00 00 10 66 11 e0 02 00 00 00 02 00 00"},
        {0, 0xE032, 0, "00 00 10 66 11 e0 32 00 00 00 02 00 00"},
        {1, 0xE000, 0, "00 00 10 67 11 e0 00 00 00 00 02 00 00"},
        {2, 0xE033, 0, "00 00 10 68 11 e0 33 00 00 00 02 00 00"},
        {0, kPtzPresetSet, 12, "00 00 10 66 11 e0 0d 00 00 00 02 00 0c"},
    };
    for (const Case& c : cases) {
        PTZPACKET p = MakePtzPacket(PtzCommandForGroup(c.group), 0x11, c.code, 2, c.param);
        uint8_t out[kPtzPacketSize];
        EncodePtzPacket(p, out);
        EXPECT_EQ(Hex(out, sizeof out), c.bytes);
        PTZPACKET back;
        ASSERT_TRUE(DecodePtzPacket(out, sizeof out, &back));
        EXPECT_EQ(back.header.command, p.header.command);
        EXPECT_EQ(back.session, 0x11);
        EXPECT_EQ(back.code, c.code);
        EXPECT_EQ(back.channel, 2u);
        EXPECT_EQ(back.param, c.param);
        EXPECT_FALSE(DecodePtzPacket(out, 12, &back));
    }
    // A group outside 0 to 2 gives 0, which is none of the commands, so callers can test for it
    // before building a packet.
    EXPECT_EQ(PtzCommandForGroup(3), 0);
    EXPECT_EQ(PtzCommandForGroup(-1), 0);
}

// The state is a bool when the packet is made but a byte, 1 or 0, in it. The switch number stands
// before the state and the four-byte channel after both, so 3, true, 7 becomes 03 01 00 00 00 07.
TEST(Ptz, SwitchPacketBytes) {
    uint8_t out[kPtzSwitchPacketSize];
    EncodePtzSwitchPacket(MakePtzSwitchPacket(0x22, 3, true, 7), out);
    EXPECT_EQ(Hex(out, sizeof out), "00 00 10 69 22 03 01 00 00 00 07");
    EncodePtzSwitchPacket(MakePtzSwitchPacket(0x22, 3, false, 7), out);
    EXPECT_EQ(Hex(out, sizeof out), "00 00 10 69 22 03 00 00 00 00 07");
    PTZSWITCHPACKET back;
    ASSERT_TRUE(DecodePtzSwitchPacket(out, sizeof out, &back));
    EXPECT_EQ(back.switch_number, 3);
    EXPECT_EQ(back.state, 0);
    EXPECT_EQ(back.channel, 7u);
    EXPECT_FALSE(DecodePtzSwitchPacket(out, 10, &back));
}

// Whether a code is known depends on the command it comes with: 0xE00D is known under 0x1066 and
// unknown under 0x1067. The pairs 0xE003 and 0xE004, and 0xE033 and 0xE034, mark the upper ends of
// two ranges under 0x1066.
TEST(Ptz, KnownCodes) {
    struct Case {
        uint16_t command, code;
        bool known;
    } cases[] = {
        {0x1066, 0xE000, true},  {0x1066, 0xE003, true},  {0x1066, 0xE030, true},
        {0x1066, 0xE033, true},  {0x1066, 0xE004, false}, {0x1066, 0xE034, false},
        {0x1066, 0xE006, true},  {0x1066, 0xE00D, true},  {0x1066, 0xE00E, true},
        {0x1066, 0xE02F, false}, {0x1067, 0xE001, true},  {0x1067, 0xE00D, false},
        {0x1068, 0xE000, false}, {0x1068, 0xE002, true},  {0x1068, 0xE033, true},
        {0x1068, 0xE031, false}, {0x1069, 0xE000, false}, {0x1066, 0x0000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsKnownPtzCode(c.command, c.code), c.known) << std::hex << c.command << " " << c.code;
}

// The year takes two bytes and the other parts one each; the eighth byte is zero.
TEST(DvrTime, Bytes) {
    DVRTIME t;
    t.year = 2006;
    t.month = 12;
    t.day = 24;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    uint8_t out[kDvrTimeSize];
    EncodeDvrTime(t, out);
    EXPECT_EQ(Hex(out, sizeof out), "07 d6 0c 18 17 3b 3a 00");
    // Each half is four of the bytes read as one number, high byte first: 2006, 12, 24 gives 07D6,
    // 0C, 18. The parts run from largest to smallest, so comparing two such numbers compares the
    // dates.
    EXPECT_EQ(DvrTimeDateHalf(out), 0x07D60C18u);
    // The zero byte is part of this half, so the second stands in bits 8 to 15 and not at the
    // bottom.
    EXPECT_EQ(DvrTimeTimeHalf(out), 0x173B3A00u);
    DVRTIME back;
    ASSERT_TRUE(DecodeDvrTime(out, sizeof out, &back));
    EXPECT_EQ(back.year, 2006);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 24);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.minute, 59);
    EXPECT_EQ(back.second, 58);
    EXPECT_FALSE(DecodeDvrTime(out, 7, &back));

    uint8_t req[kSetTimeRequestSize];
    EncodeSetTimeRequest(t, req);
    // The request is the four-byte header with command 0x100E, followed by the same eight bytes as
    // above.
    EXPECT_EQ(Hex(req, sizeof req), "00 00 10 0e 07 d6 0c 18 17 3b 3a 00");
}

}  // namespace
