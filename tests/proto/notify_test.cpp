/*
 * Pins down the bytes of the notification datagrams. Each test encodes a record, compares the
 * bytes as hex, decodes them again and then tries lengths at or just past the accepted limits.
 * Numbers travel with the high byte first. The length rules differ between records: some must
 * match exactly, others may be followed by padding up to 64 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/hex.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/notify.h"

using namespace proto;
using testsupport::Hex;

namespace {

TEST(Notify, HeaderAndWords) {
    uint8_t out[4];
    EncodeNotifyHeader(kCmdReportAlarms, out);
    EXPECT_EQ(Hex(out, 4), "00 00 10 79");
    uint16_t type = 0;
    ASSERT_TRUE(DecodeNotifyType(out, 4, &type));
    EXPECT_EQ(type, 0x1079);
    // Known types run from 0x1078 to 0x107C; the two checks below take the neighbours on either
    // side.
    EXPECT_TRUE(IsNotifyType(type));
    EXPECT_FALSE(IsNotifyType(0x1077));
    EXPECT_FALSE(IsNotifyType(0x107D));
    uint8_t big[65] = {};
    EXPECT_FALSE(DecodeNotifyType(out, 3, &type));
    EXPECT_FALSE(DecodeNotifyType(big, 65, &type));
    // The buffer is all zeros, so this decodes type 0 and still succeeds: decoding checks the
    // length, and whether the type is known is a separate question for IsNotifyType.
    EXPECT_TRUE(DecodeNotifyType(big, 64, &type));

    EncodeNotifyWord(0x0005, out);
    // The buffer still holds the end of the header, so just the first two bytes are compared.
    EXPECT_EQ(Hex(out, 2), "00 05");
    uint16_t w = 0;
    ASSERT_TRUE(DecodeNotifyWord(out, 2, &w));
    EXPECT_EQ(w, 5);
    // A word must be exactly two bytes, unlike the header, which may be followed by more.
    EXPECT_FALSE(DecodeNotifyWord(out, 1, &w));
    EXPECT_FALSE(DecodeNotifyWord(out, 3, &w));
}

TEST(Notify, ChannelRecord) {
    NOTIFY_CHANNEL c;
    c.channel = 3;
    c.signal = 1;
    c.state = 1;
    c.event = 4;
    uint8_t out[kNotifyChannelSize];
    EncodeNotifyChannel(c, out);
    EXPECT_EQ(Hex(out, sizeof out), "00 00 00 03 00 01 00 01 00 04");
    uint8_t big[64] = {};
    std::memcpy(big, out, sizeof out);
    // The same record is read from 10 bytes and from a full 64, where the zeros after it are
    // ignored; 9 and 65 are refused below.
    for (size_t n : {size_t(10), size_t(64)}) {
        NOTIFY_CHANNEL back;
        ASSERT_TRUE(DecodeNotifyChannel(big, n, &back)) << n;
        EXPECT_EQ(back.channel, 3u);
        EXPECT_EQ(back.signal, 1);
        EXPECT_EQ(back.state, 1);
        EXPECT_EQ(back.event, 4);
    }
    NOTIFY_CHANNEL back;
    EXPECT_FALSE(DecodeNotifyChannel(big, 9, &back));
    EXPECT_FALSE(DecodeNotifyChannel(big, 65, &back));
}

TEST(Notify, RunLogRecord) {
    NOTIFY_RUNLOG r;
    r.year = 2007;
    r.month = 3;
    r.day = 4;
    r.hour = 5;
    r.minute = 6;
    r.second = 7;
    r.text = "disk full";
    uint8_t out[kNotifyDatagramMax];
    size_t n = EncodeNotifyRunLog(r, out);
    // Four bytes of header, eight of time with a zero at the end, nine letters and the terminator
    // make 22.
    ASSERT_EQ(n, 12u + 9 + 1);
    EXPECT_EQ(Hex(out, n), "00 00 10 7a 07 d7 03 04 05 06 07 00 64 69 73 6b 20 66 75 6c 6c 00");
    NOTIFY_RUNLOG back;
    ASSERT_TRUE(DecodeNotifyRunLog(out, n, &back));
    EXPECT_EQ(back.year, 2007);
    EXPECT_EQ(back.second, 7);
    EXPECT_EQ(back.text, "disk full");

    // Too long a text is cut so that the terminator still fits in 64 bytes.
    r.text = std::string(100, 'x');
    n = EncodeNotifyRunLog(r, out);
    // 64 less the 12 fixed bytes and the terminator leaves 51 letters.
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(out[63], 0);
    ASSERT_TRUE(DecodeNotifyRunLog(out, n, &back));
    EXPECT_EQ(back.text, std::string(51, 'x'));

    // An unterminated text ends with the datagram.
    out[63] = 'y';
    ASSERT_TRUE(DecodeNotifyRunLog(out, 64, &back));
    EXPECT_EQ(back.text, std::string(51, 'x') + "y");
    // Twelve bytes are a complete entry with an empty text; at eleven the fixed part itself is
    // cut.
    ASSERT_TRUE(DecodeNotifyRunLog(out, 12, &back));
    EXPECT_EQ(back.text, "");
    EXPECT_FALSE(DecodeNotifyRunLog(out, 11, &back));
}

TEST(Notify, UserAndDiskRecords) {
    NOTIFY_USER u;
    u.privilege = 2;
    u.address[0] = 192;
    u.address[1] = 168;
    u.address[2] = 1;
    u.address[3] = 20;
    u.user_type = 5;
    u.login_time = 0x01E28500;
    uint8_t out[kNotifyUserSize];
    EncodeNotifyUser(u, out);
    // Privilege and user type take two bytes each, the address four in reading order, the login
    // time four.
    EXPECT_EQ(Hex(out, sizeof out), "00 02 c0 a8 01 14 00 05 01 e2 85 00");
    NOTIFY_USER back;
    ASSERT_TRUE(DecodeNotifyUser(out, sizeof out, &back));
    EXPECT_EQ(back.privilege, 2);
    EXPECT_EQ(back.address[0], 192);
    EXPECT_EQ(back.address[3], 20);
    EXPECT_EQ(back.user_type, 5);
    EXPECT_EQ(back.login_time, 0x01E28500u);
    EXPECT_FALSE(DecodeNotifyUser(out, 11, &back));

    NOTIFY_DISK d;
    d.used_percent = 42;
    d.capacity_mb = 250000;
    uint8_t disk[kNotifyDiskSize];
    EncodeNotifyDisk(d, disk);
    // 250000 is 0x0003D090. Unlike the channel record, this one is refused with even one byte
    // extra.
    EXPECT_EQ(Hex(disk, sizeof disk), "00 00 00 2a 00 03 d0 90");
    NOTIFY_DISK dback;
    ASSERT_TRUE(DecodeNotifyDisk(disk, 8, &dback));
    EXPECT_EQ(dback.used_percent, 42u);
    EXPECT_EQ(dback.capacity_mb, 250000u);
    EXPECT_FALSE(DecodeNotifyDisk(disk, 7, &dback));
    EXPECT_FALSE(DecodeNotifyDisk(disk, 9, &dback));
}

}  // namespace
