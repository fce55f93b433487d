// The records of the recorder's version text, its logs, its switches and its
// manual recording, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recorder/proto/recorderlog.h"
#include "recorder/proto/switches.h"
#include "tests/support/hex.h"

using namespace proto;
using testsupport::Hex;

namespace {

// The 64-byte field needs no terminator when it is full, so reading must stop at either limit.
TEST(DvrInfo, TextEndsAtNulOrAfter64Bytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::string full(64, 'v');
    const Case cases[] = {
        {"recsim 1.0", "recsim 1.0"},
        {"", ""},
        {full, full},                 // no NUL: all 64 bytes, nothing after them
        {full + "tail", full},        // cut on encoding
    };
    for (const Case& c : cases) {
        // One byte more than the block, to show a write past its end. The filling with 0xEE also
        // exposes a missing terminator, as a short text would then run on into those bytes.
        uint8_t block[kDvrInfoSize + 1];
        std::memset(block, 0xEE, sizeof block);
        EncodeDvrInfo(c.text, block);
        EXPECT_EQ(block[kDvrInfoSize], 0xEE) << "wrote past the block";
        EXPECT_EQ(DvrInfoText(block), c.shown);
    }
    // Whatever follows the first NUL is not part of the text, so the c is not shown.
    uint8_t raw[kDvrInfoSize] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(DvrInfoText(raw), "ab");
}

TEST(LogRecords, CountBlockAndRecordBytes) {
    uint8_t count[kLogCountBlockSize];
    EncodeLogCount(0x0102, count);
    EXPECT_EQ(Hex(count, 4), "01 02 00 00");
    // The count is the first two bytes, high byte first; the 0xFFFF after it must not change the
    // 3.
    const uint8_t seen[] = {0x00, 0x03, 0xFF, 0xFF};
    EXPECT_EQ(DecodeLogCount(seen), 3);

    LOGRECORD r;
    r.time = DVRTIME{2006, 5, 7, 13, 4, 59, 0};
    r.text = "Motion 3";
    uint8_t out[kLogRecordSize];
    EncodeLogRecord(r, out);
    // The time takes the first eight bytes, with 07 d6 for 2006 and a zero at the end. The text
    // gets the other 24 and is filled up with zeros.
    EXPECT_EQ(Hex(out, kLogRecordSize),
              "07 d6 05 07 0d 04 3b 00 4d 6f 74 69 6f 6e 20 33 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    LOGRECORD back;
    DecodeLogRecord(out, &back);
    EXPECT_EQ(back.time, r.time);
    EXPECT_EQ(back.text, "Motion 3");
    EXPECT_EQ(LogTimeText(back.time), "2006-05-07 13:04:59");
}

TEST(LogRecords, TextOf24BytesWithoutNulIsWhole) {
    uint8_t in[kLogRecordSize];
    std::memset(in, 'x', sizeof in);
    // Sets the year alone; the rest of the time stays 'x', or 120, which is no valid month.
    // Decoding does not check for that, so callers cannot rely on the time being a real one.
    in[0] = 0x07;
    in[1] = 0xD6;
    LOGRECORD r;
    DecodeLogRecord(in, &r);
    EXPECT_EQ(r.text, std::string(24, 'x'));
    EXPECT_EQ(r.time.year, 2006);
    LOGRECORD longer;
    longer.text = std::string(30, 'y');
    // Thirty letters are cut to the 24 that fit, again with no terminator.
    EncodeLogRecord(longer, in);
    DecodeLogRecord(in, &r);
    EXPECT_EQ(r.text, std::string(24, 'y'));
}

// Switches are numbered from 1 and switch k is bit k - 1, so 5, binary 0101, has switches 1 and 3
// on.
TEST(Switches, StateBitsTable) {
    struct Case {
        uint32_t bits;
        bool on[4];
    };
    const Case cases[] = {
        {5, {true, false, true, false}},
        {0, {false, false, false, false}},
        {0xFFFFFFF0u, {false, false, false, false}},  // only bits above the four
        {0x0000000Fu, {true, true, true, true}},
        {8, {false, false, false, true}},
    };
    for (const Case& c : cases)
        for (int k = 1; k <= kSwitchCount; ++k) EXPECT_EQ(SwitchIsOn(c.bits, k), c.on[k - 1]) << c.bits << " " << k;
    // With all bits set, a number outside 1 to 4 must still give off. Number 0 would otherwise ask
    // for bit -1, and number 5 would find bit 4 set.
    EXPECT_FALSE(SwitchIsOn(0xFFFFFFFFu, 0));
    EXPECT_FALSE(SwitchIsOn(0xFFFFFFFFu, 5));

    uint8_t state[kSwitchStateSize];
    EncodeSwitchState(5, state);
    // A reserved word, the command 0x1156 and then the bits in four bytes.
    EXPECT_EQ(Hex(state, sizeof state), "00 00 11 56 00 00 00 05");
    uint16_t command = 0;
    uint32_t bits = 0;
    DecodeSwitchState(state, &command, &bits);
    EXPECT_EQ(command, kSwitchStateReply);
    EXPECT_EQ(bits, 5u);
}

// Number and state take one byte each after the command, so the packet is 6 bytes long.
TEST(Switches, SetPacketBytes) {
    struct Case {
        uint8_t number, state;
        const char* bytes;
    };
    const Case cases[] = {
        {4, 0, "00 00 11 40 04 00"},
        {1, 1, "00 00 11 40 01 01"},
    };
    for (const Case& c : cases) {
        uint8_t out[kSwitchSetSize];
        EncodeSwitchSet(SWITCHSET{c.number, c.state}, out);
        EXPECT_EQ(Hex(out, sizeof out), c.bytes);
        SWITCHSET back;
        DecodeSwitchSet(out, &back);
        EXPECT_EQ(back.number, c.number);
        EXPECT_EQ(back.state, c.state);
    }
}

TEST(RemoteRecord, MaskAndChannelCommands) {
    uint8_t reply[kRecordMaskReplySize];
    EncodeRecordMaskReply(0x8001, reply);
    // One bit per channel in 16 bits: 0x8001 is the lowest bit and the highest, which would show
    // swapped bytes.
    EXPECT_EQ(Hex(reply, sizeof reply), "00 00 11 2f 80 01");
    uint16_t command = 0, mask = 0;
    DecodeRecordMaskReply(reply, &command, &mask);
    EXPECT_EQ(command, kRecordMaskReply);
    EXPECT_EQ(mask, 0x8001);

    struct Case {
        bool start;
        uint32_t channel;
        const char* bytes;
    };
    // Starting and stopping are two commands, 0x112C and 0x112D, and not a flag in the packet; the
    // channel follows in four bytes.
    const Case cases[] = {
        {true, 0, "00 00 11 2c 00 00 00 00"},
        {false, 3, "00 00 11 2d 00 00 00 03"},
        {true, 15, "00 00 11 2c 00 00 00 0f"},
    };
    for (const Case& c : cases) {
        uint8_t out[kChannelRecordSize];
        EncodeChannelRecord(c.start, c.channel, out);
        EXPECT_EQ(Hex(out, sizeof out), c.bytes);
        // Set to the opposite of what is expected, and the channel to 99, so a decoder that
        // returns true without writing its results fails.
        bool start = !c.start;
        uint32_t channel = 99;
        ASSERT_TRUE(DecodeChannelRecord(out, &start, &channel));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(channel, c.channel);
    }
    // 0x112E is neither start nor stop, so decoding must say no even though the length is right.
    // The two results are left unset here and must not be read after the refusal.
    const uint8_t other[kChannelRecordSize] = {0, 0, 0x11, 0x2E, 0, 0, 0, 1};
    bool start;
    uint32_t channel;
    EXPECT_FALSE(DecodeChannelRecord(other, &start, &channel));
}

}  // namespace
