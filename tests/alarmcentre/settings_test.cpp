// Sentova's settings checks and its log lines, byte for byte.
#include <gtest/gtest.h>

#include "alarmcentre/core/settings.h"

namespace {

TEST(SentovaSettings, DefaultFileBytes) {
    // The comparison covers the line feeds, tabs and final newline as well as the values, so a
    // change of layout alone fails here.
    EXPECT_EQ(std::string(sentova::kDefaultSettingsXml),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings>\n\t<UDPPort>4000</UDPPort>\n"
              "\t<ScrollCounts>5</ScrollCounts>\n\t<StartWhenRun>0</StartWhenRun>\n</settings>\n");
}

TEST(SentovaSettings, RangesAndNumbers) {
    struct Case {
        int value;
        bool port, count;
    };
    // Each range is probed on both sides of its ends: ports run from 1024 to 9999, scroll counts
    // from 1 to 20. No value here suits both, so swapped checks would show.
    const Case cases[] = {{0, false, false},     {1, false, true},     {20, false, true},   {21, false, false},
                          {1023, false, false},  {1024, true, false},  {9999, true, false}, {10000, false, false},
                          {-1, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(sentova::PortAccepted(c.value), c.port) << c.value;
        EXPECT_EQ(sentova::ScrollCountAccepted(c.value), c.count) << c.value;
    }
    struct Text {
        const char* text;
        int value;
    };
    // No text here spells 7, so a result of 7 means the fallback was used. The whole text must be
    // a number: a sign and leading zeros pass, while blanks, a trailing newline, a lone sign or a
    // value too big for int do not.
    const Text texts[] = {{"4000", 4000}, {"", 7},     {"12a", 7},  {" 5", 7},           {"-3", -3},
                          {"+9", 9},      {"-", 7},    {"0005", 5}, {"99999999999", 7}, {"1\n", 7}};
    for (const Text& t : texts) EXPECT_EQ(sentova::IntOr(t.text, 7), t.value) << '"' << t.text << '"';
}

TEST(SentovaSettings, APortInTheFileIsItsNumberWithoutTheBlanksAroundIt) {
    struct Text {
        const char* text;
        int port;  // 0: names no port
    };
    // Unlike IntOr, blanks, tabs and line ends around the digits are dropped, but a sign is
    // refused. The limit is 65535, not the 9999 of PortAccepted, and a written 0 counts as no
    // port.
    const Text texts[] = {{"5000", 5000},   {" 5000", 5000}, {"5000 ", 5000},  {"\n\t5000\r\n", 5000},
                          {"0", 0},         {"70000", 0},    {"65535", 65535}, {"65536", 0},
                          {"", 0},          {"  ", 0},       {"abc", 0},       {"5000x", 0},
                          {"50 00", 0},     {"-5000", 0},    {"+5000", 0},     {"99999999999999999999", 0},
                          {"0005000", 5000}};
    for (const Text& t : texts) EXPECT_EQ(sentova::PortFromText(t.text), t.port) << '"' << t.text << '"';
}

TEST(SentovaSettings, LogLines) {
    EXPECT_EQ(sentova::ExternalAlarmLine("2026-01-02 03:04:05", "2 alarm off"), "2026-01-02 03:04:05\t2 alarm off\r\n");
    proto::ALARM_RUNLOG r;
    r.year = 2024;
    r.month = 2;
    r.day = 29;
    r.hour = 7;
    r.minute = 8;
    r.second = 9;
    r.text = "\xB8\xE6\xBE\xAF x";
    // One-digit fields are padded to two, and text bytes above 0x7F pass through unchanged.
    EXPECT_EQ(sentova::RunTimeLine("2026-01-02 03:04:05", r),
              "2026-01-02 03:04:05\t2024-02-29 07:08:09\t\xB8\xE6\xBE\xAF x\r\n");
    // Control characters cannot start a line of their own: one report, one line.
    r.text = std::string("a\r\n2026-01-01 00:00:00\tb\x01\x7F") + '\0' + "z";
    // The NUL is added as a char because a literal would end at it; the z after it shows that the
    // text is not cut there.
    EXPECT_EQ(sentova::RunTimeLine("2026-01-02 03:04:05", r),
              "2026-01-02 03:04:05\t2024-02-29 07:08:09\ta\\r\\n2026-01-01 00:00:00\\tb\\x01\\x7F\\x00z\r\n");
    EXPECT_EQ(sentova::ExternalAlarmLine("2026-01-02 03:04:05", "3\nx"), "2026-01-02 03:04:05\t3\\nx\r\n");
}

}  // namespace
