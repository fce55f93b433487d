/*
 * Checks that alarm datagrams decode into an ALARM_REPORT and encode back to the same bytes, along
 * with the helpers that turn report fields into texts and input changes. The kReports table drives
 * two of the tests: HexBytes makes the datagram, DecodeAlarmReport fills the report, and Describe
 * flattens it into one line to compare with the expected text. The remaining tests carry small
 * tables of their own, aimed at lengths, code limits, input masks, name markers and dates. Nothing
 * mutable is shared between tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recorder/proto/alarm_report.h"
#include "tests/support/hex.h"

using namespace proto;
using testsupport::Hex;
using testsupport::HexBytes;

namespace {

// Prints only the member that belongs to the report's type, so a single string comparison covers
// both the type and its fields. The log text is shown as hex, which keeps bytes outside ASCII
// readable, and "noterm" marks a text that had no closing zero.
std::string Describe(const ALARM_REPORT& r) {
    char b[200];
    switch (r.type) {
    case 0x1078:
        std::snprintf(b, sizeof b, "channel ch=%u signal=%u state=%u event=%u", unsigned(r.channel.channel),
                      r.channel.signal, r.channel.state, r.channel.event);
        break;
    case 0x1079:
        std::snprintf(b, sizeof b, "inputs n=%u mask=0x%04x", r.inputs.count, r.inputs.mask);
        break;
    case 0x107A:
        std::snprintf(b, sizeof b, "log %s text=%s%s", RunLogTimeText(r.runlog).c_str(),
                      Hex(reinterpret_cast<const uint8_t*>(r.runlog.text.data()), r.runlog.text.size(), "").c_str(),
                      r.runlog.terminated ? "" : " noterm");
        break;
    case 0x107B:
        // The login time stays a raw number of seconds here; its conversion to a date has a test
        // of its own below.
        std::snprintf(b, sizeof b, "user counter=%u id=%u priv=%u ip=%u.%u.%u.%u client=%u login=%u", r.user.counter,
                      r.user.id, r.user.privilege, r.user.address[0], r.user.address[1], r.user.address[2],
                      r.user.address[3], r.user.client, unsigned(r.user.login_time));
        break;
    case 0x107C:
        std::snprintf(b, sizeof b, "disk used=%u capacity=%u", unsigned(r.disk.used_percent),
                      unsigned(r.disk.capacity_mb));
        break;
    default:
        std::snprintf(b, sizeof b, "type 0x%04x", r.type);
    }
    return b;
}

struct DecodeCase {
    const char* hex;
    const char* want;
};

// Bytes written from the report tables: type word, then each field at its
// offset, big-endian, the inputs' mask on an odd offset.
const DecodeCase kReports[] = {
    {"10 78 00 00 00 03 00 01 00 02 00 03", "channel ch=3 signal=1 state=2 event=3"},
    {"10 78 ff ff ff ff ff ff ff ff ff ff", "channel ch=4294967295 signal=65535 state=65535 event=65535"},
    {"10 79 04 00 06", "inputs n=4 mask=0x0006"},
    {"10 79 ff ff ff", "inputs n=255 mask=0xffff"},
    {"10 79 10 80 01", "inputs n=16 mask=0x8001"},
    {"10 7a 07 ea 0c 0d 16 05 09 00 b8 e6 be af 00", "log 2026-12-13 22:05:09 text=b8e6beaf"},
    {"10 7a 07 d0 01 02 03 04 05 00 00", "log 2000-01-02 03:04:05 text="},
    {"10 7a 07 d0 01 02 03 04 05 00 41 42", "log 2000-01-02 03:04:05 text=4142 noterm"},
    {"10 7a ff ff ff ff ff ff ff ff 41 00", "log 65535-255-255 255:255:255 text=41"},
    {"10 7b 00 05 00 07 00 02 c0 a8 01 09 00 04 01 e2 85 00",
     "user counter=5 id=7 priv=2 ip=192.168.1.9 client=4 login=31622400"},
    {"10 7c 00 00 00 28 00 00 03 e8", "disk used=40 capacity=1000"},
};

// In "10 79 04 00 06" the type is 0x1079, the count 4 is at offset 2 and the mask 0x0006 at offset
// 3. Encoding must also bring back the length: the log ending in "41 42" returns without a zero
// and the others with one, so the terminated flag has to survive the round trip.
TEST(AlarmReport, EachTypeDecodesAtItsOffsetsAndEncodesBack) {
    for (const DecodeCase& c : kReports) {
        std::vector<uint8_t> in = HexBytes(c.hex);
        ASSERT_FALSE(in.empty()) << c.hex;
        ALARM_REPORT r;
        ASSERT_EQ(DecodeAlarmReport(in.data(), in.size(), &r), AlarmDecode::kReport) << c.hex;
        EXPECT_EQ(Describe(r), c.want) << c.hex;
        uint8_t out[kAlarmReportMax];
        size_t n = EncodeAlarmReport(r, out);
        EXPECT_EQ(Hex(out, n), Hex(in)) << c.hex;
    }
}

TEST(AlarmReport, BytesPastTheLayoutAreNotRead) {
    for (const DecodeCase& c : kReports) {
        std::vector<uint8_t> in = HexBytes(c.hex);
        bool runlog_unterminated = std::string(c.want).find("noterm") != std::string::npos;
        if (runlog_unterminated) continue;  // its text runs to the datagram's end
        // Filler up to the largest datagram must change nothing: the fixed layouts end before it,
        // and the log texts left in the loop stop at their own zero.
        in.resize(kAlarmReportMax, 0x5a);
        ALARM_REPORT r;
        ASSERT_EQ(DecodeAlarmReport(in.data(), in.size(), &r), AlarmDecode::kReport) << c.hex;
        EXPECT_EQ(Describe(r), c.want) << c.hex;
    }
}

TEST(AlarmReport, RunLogTextIsBoundedByTheDatagram) {
    // 54 text bytes and no zero fill the 64 bytes: the text ends with them.
    std::vector<uint8_t> in = HexBytes("10 7a 07 ea 01 01 00 00 00 00");
    // The head takes 10 bytes, so growing to 64 leaves exactly 54 for the text.
    in.resize(kAlarmReportMax, 'x');
    ALARM_REPORT r;
    ASSERT_EQ(DecodeAlarmReport(in.data(), in.size(), &r), AlarmDecode::kReport);
    EXPECT_EQ(r.runlog.text, std::string(kAlarmRunLogTextMax, 'x'));
    EXPECT_FALSE(r.runlog.terminated);
    // A zero inside ends it there, whatever follows.
    in[12] = 0;
    // The text starts at offset 10, so the zero at 12 leaves two characters.
    ASSERT_EQ(DecodeAlarmReport(in.data(), in.size(), &r), AlarmDecode::kReport);
    EXPECT_EQ(r.runlog.text, "xx");
    EXPECT_TRUE(r.runlog.terminated);
    // Only the head: an empty unterminated text.
    ASSERT_EQ(DecodeAlarmReport(in.data(), kAlarmRunLogTextOffset, &r), AlarmDecode::kReport);
    // r still holds "xx" and a set terminated flag from the decode before, so both must be
    // overwritten even when there is no text to read.
    EXPECT_EQ(r.runlog.text, "");
    EXPECT_FALSE(r.runlog.terminated);
}

TEST(AlarmReport, LengthsOutsideTheLayoutsAreTold) {
    // The kShort rows with more than a bare type word are each one byte below their layout, such
    // as 11 of 12 for 0x1078. Types 0x1077 and 0x107D sit just outside the known range. Length is
    // judged before type at the upper end: 0x107C padded to 64 bytes is a report, while at 65 it
    // is kNone although the type is known. A single byte cannot hold a type word and counts as
    // unknown.
    const struct {
        const char* hex;
        size_t n;  // bytes of hex taken (the rest zero-padded when longer)
        AlarmDecode want;
    } cases[] = {
        {"", 0, AlarmDecode::kNone},
        {"10", 1, AlarmDecode::kUnknown},
        {"10 78", 2, AlarmDecode::kShort},
        {"10 78 00 00 00 03 00 01 00 02 00", 11, AlarmDecode::kShort},
        {"10 79 04 00", 4, AlarmDecode::kShort},
        {"10 7a 07 ea 0c 0d 16 05 09", 9, AlarmDecode::kShort},
        {"10 7b 00 05 00 07 00 02 c0 a8 01 09 00 04 01 e2 85", 17, AlarmDecode::kShort},
        {"10 7c 00 00 00 28 00 00 03", 9, AlarmDecode::kShort},
        {"10 77 00 00 00 00 00 00 00 00 00 00", 12, AlarmDecode::kUnknown},
        {"10 7d 00 00 00 00 00 00 00 00 00 00", 12, AlarmDecode::kUnknown},
        {"00 00 10 78", 4, AlarmDecode::kUnknown},
        {"10 7c", 64, AlarmDecode::kReport},
        {"10 7c", 65, AlarmDecode::kNone},
        {"10 78", 1500, AlarmDecode::kNone},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> in = HexBytes(c.hex);
        // Exactly n bytes on the heap, so a read past them shows under ASan.
        in.resize(c.n, 0);
        ALARM_REPORT r;
        EXPECT_EQ(int(DecodeAlarmReport(in.data(), in.size(), &r)), int(c.want)) << c.hex << " n=" << c.n;
    }
    ALARM_REPORT r;
    // A null pointer is turned away even though the length given would fit a report.
    EXPECT_EQ(DecodeAlarmReport(nullptr, 12, &r), AlarmDecode::kNone);
}

// Each table is tried at its last valid code and the one after it: signal has 2 entries, state,
// event and privilege 4, client 5. The result for a code outside is an empty string and not null,
// which EXPECT_STREQ tells apart.
TEST(AlarmReport, CodesOutsideTheirTablesHaveNoText) {
    const struct {
        const char* (*table)(uint16_t);
        uint16_t code;
        const char* want;
    } cases[] = {
        {AlarmSignalTextId, 0, "ID_UDP_BLIND1"},      {AlarmSignalTextId, 1, "ID_UDP_BLIND2"},
        {AlarmSignalTextId, 2, ""},                   {AlarmStateTextId, 0, "ID_UDP_STATE1"},
        {AlarmStateTextId, 3, "ID_UDP_STATE4"},       {AlarmStateTextId, 4, ""},
        {AlarmEventTextId, 0, "ID_UDP_EVENT1"},       {AlarmEventTextId, 3, "ID_UDP_EVENT4"},
        {AlarmEventTextId, 4, ""},                    {AlarmPrivilegeTextId, 0, "ID_UDP_PRIVILEGE1"},
        {AlarmPrivilegeTextId, 3, "ID_UDP_PRIVILEGE4"}, {AlarmPrivilegeTextId, 4, ""},
        {AlarmClientTextId, 0, "ID_UDP_TYPE1"},       {AlarmClientTextId, 4, "ID_UDP_TYPE5"},
        {AlarmClientTextId, 5, ""},                   {AlarmClientTextId, 0xFFFF, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.table(c.code), c.want) << c.code;
}

// Writes each change as the input's number with + for active or - for inactive, in the order
// given, so the comparison also checks the order.
std::string Changes(const std::vector<AlarmInputChange>& v) {
    std::string s;
    for (const auto& c : v) s += (s.empty() ? "" : " ") + std::to_string(c.input) + (c.active ? "+" : "-");
    return s;
}

TEST(AlarmReport, ChangedInputsInOrderAndNoneAbove16) {
    // Bit 0 of the mask is input 1. With count 16, mask 0x8000 and previous 0x0001, bits 0 and 15
    // differ: input 1 went off and input 16 came on, giving "1- 16+". In the row with count 2, bit
    // 3 would be input 4 and is left out. A count of 255 still yields no more than 16 inputs, the
    // width of the mask.
    const struct {
        uint8_t count;
        uint16_t mask, previous;
        const char* want;
    } cases[] = {
        {4, 0x0006, 0x0000, "2+ 3+"},
        {4, 0x0004, 0x0006, "2-"},
        {4, 0x0006, 0x0006, ""},
        {2, 0x0008, 0x0000, ""},  // a bit above the count is no event
        {0, 0xFFFF, 0x0000, ""},
        {16, 0x8000, 0x0001, "1- 16+"},
        {255, 0xFFFF, 0x0000, "1+ 2+ 3+ 4+ 5+ 6+ 7+ 8+ 9+ 10+ 11+ 12+ 13+ 14+ 15+ 16+"},
        {255, 0x0000, 0x8000, "16-"},
    };
    for (const auto& c : cases) {
        ALARM_INPUTS in;
        in.count = c.count;
        in.mask = c.mask;
        EXPECT_EQ(Changes(ChangedAlarmInputs(in, c.previous)), c.want)
            << int(c.count) << " " << c.mask << " " << c.previous;
    }
}

TEST(AlarmReport, InputNameMarkers) {
    // Only the last character acts as a marker, and just one is removed: "Gate*-" is ignored and
    // keeps its star, "a-*" is silent and keeps its dash. A lone marker leaves an empty name with
    // its flag set, while "UnConfig" gives an empty name with no flag, the same as an empty entry.
    const struct {
        const char* configured;
        const char* name;
        bool ignored, silent;
    } cases[] = {
        {"Door", "Door", false, false}, {"Door*", "Door", false, true}, {"X-", "X", true, false},
        {"-", "", true, false},         {"*", "", false, true},         {"UnConfig", "", false, false},
        {"", "", false, false},         {"Gate*-", "Gate*", true, false}, {"a-*", "a-", false, true},
    };
    for (const auto& c : cases) {
        AlarmInputName n = ParseAlarmInputName(c.configured);
        EXPECT_EQ(n.name, c.name) << c.configured;
        EXPECT_EQ(n.ignored, c.ignored) << c.configured;
        EXPECT_EQ(n.silent, c.silent) << c.configured;
    }
}

TEST(AlarmReport, SecondsSince2000CountEveryFourthYearAsLeap) {
    // 31622400 is 366 days of 86400 seconds, so it is the first second of 2001. 131328000 is 1520
    // days: 1461 for four years, then 31 and 28, which lands on 29 February 2004. The largest
    // value shows the rule in the name: 2100 counts as a leap year, so the result is 6 February
    // 2136, one day behind the Gregorian calendar.
    const struct {
        uint32_t seconds;
        const char* want;
    } cases[] = {
        {0, "2000-01-01 00:00:00"},
        {31622399, "2000-12-31 23:59:59"},
        {31622400, "2001-01-01 00:00:00"},
        {131328000, "2004-02-29 00:00:00"},
        {157852799, "2004-12-31 23:59:59"},
        {157852800, "2005-01-01 00:00:00"},
        {0xFFFFFFFFu, "2136-02-06 06:28:15"},
    };
    for (const auto& c : cases) EXPECT_EQ(SecondsSince2000Text(c.seconds), c.want) << c.seconds;
}

}  // namespace
