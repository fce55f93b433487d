// The mailbox blocks byte for byte as another program leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder/proto/mailbox.h"
#include "tests/support/hex.h"

namespace {

// Fields are copied in list order over a zeroed block, without a bounds check, so offset plus
// length must stay within n. A plain literal ends at its first zero byte; the zero fill supplies
// the rest, so "\x07\0\0\0" still reads as 7.
std::vector<uint8_t> Block(size_t n, std::initializer_list<std::pair<size_t, std::string>> fields) {
    std::vector<uint8_t> b(n, 0);
    for (const auto& f : fields) std::memcpy(b.data() + f.first, f.second.data(), f.second.size());
    return b;
}

TEST(Mailbox, MonitorBlockFields) {
    // Numbers are little-endian: 88 13 at offset 68 is 0x1388, port 5000, and 07 01 00 00 at 76 is
    // key 0x107.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t channel, command, key;
        const char* password;
        const char* host;
        uint16_t port;
    };
    // 32 characters at offset 4 reach right up to the host at 36, so a reader looking only for a
    // zero would run on into the next field.
    const std::string full(32, 'h');
    const Case cases[] = {
        {"open", Block(80, {{0, std::string("\x02\0\0\0", 4)}, {4, "1234"}, {36, "127.0.0.1"},
                            {68, "\x88\x13"}, {72, std::string("\x01\0\0\0", 4)}, {76, "\x07\x01\0\0"}}),
         2, 1, 0x107, "1234", "127.0.0.1", 5000},
        // A port above 32767 is read unsigned; a negative key stays negative.
        {"high port", Block(80, {{68, "\xFF\xFF"}, {72, "\x07\0\0\0"}, {76, "\xFE\xFF\xFF\xFF"}}), 0, 7, -2, "", "",
         65535},
        // Unterminated 32-byte texts end after 31 bytes.
        {"unterminated", Block(80, {{4, full}, {36, full}}), 0, 0, 0, "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh",
         "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proto::MONITORCOMMAND m;
        ASSERT_TRUE(proto::DecodeMonitorCommand(c.bytes.data(), c.bytes.size(), &m));
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.command, c.command);
        EXPECT_EQ(m.key, c.key);
        EXPECT_EQ(m.password, c.password);
        EXPECT_EQ(m.host, c.host);
        EXPECT_EQ(m.port, c.port);
    }
    proto::MONITORCOMMAND m;
    // A marker value: both refused calls, one a byte short and one with a null pointer, must leave
    // the output as it was.
    m.key = 99;
    EXPECT_FALSE(proto::DecodeMonitorCommand(cases[0].bytes.data(), 79, &m));
    EXPECT_FALSE(proto::DecodeMonitorCommand(nullptr, 80, &m));
    EXPECT_EQ(m.key, 99);
}

TEST(Mailbox, SwitchBlockFieldsAndTheWritersBytes) {
    // Bytes 66, 69 and 73 are junk beside the real fields. The port takes just two bytes, and the
    // switch number and state one each; a wider read at 68 would give 0xBB03 instead of 3.
    const std::vector<uint8_t> bytes =
        Block(76, {{0, "admin"}, {32, "10.0.0.5"}, {64, "\x89\x13"}, {68, "\x03"}, {72, "\x01"}, {66, "\xAA"},
                   {69, "\xBB"}, {73, "\xCC"}});
    proto::SWITCHCOMMAND s;
    ASSERT_TRUE(proto::DecodeSwitchCommand(bytes.data(), bytes.size(), &s));
    EXPECT_EQ(s.password, "admin");
    EXPECT_EQ(s.host, "10.0.0.5");
    EXPECT_EQ(s.port, 5001);
    EXPECT_EQ(s.switch_number, 3);
    EXPECT_EQ(s.state, 1);
    EXPECT_FALSE(proto::DecodeSwitchCommand(bytes.data(), 75, &s));

    // Written back, the unused bytes are zero.
    uint8_t out[proto::kSwitchCommandSize];
    proto::EncodeSwitchCommand(s, out);
    // Two hex digits per byte: "admin" and 27 zero bytes fill the first 32, the host and 24 more
    // the next 32. The junk read in above must not reappear.
    EXPECT_EQ(testsupport::Hex(out, sizeof out, ""),
              "61646d696e" + std::string(54, '0') + "31302e302e302e35" + std::string(48, '0') +
                  "8913" "0000" "03000000" "01000000");
    proto::MONITORCOMMAND m;
    m.channel = 1;
    m.host = "h";
    m.port = 5000;
    m.command = 1;
    m.key = 5;
    uint8_t mb[proto::kMonitorCommandSize];
    proto::EncodeMonitorCommand(m, mb);
    EXPECT_EQ(testsupport::Hex(mb, 4, ""), "01000000");
    EXPECT_EQ(mb[36], 'h');
    // The port occupies two bytes and is followed by two zero bytes, which puts the command at 72
    // and the key at 76.
    EXPECT_EQ(testsupport::Hex(mb + 68, 12, ""), "88130000" "01000000" "05000000");
}

}  // namespace
