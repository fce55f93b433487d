#include <gtest/gtest.h>

#include <string>

#include "clocksetter/clockcore.h"
#include "recorder/proto/dvrtime.h"
#include "recorder/proto/login.h"

namespace {

TEST(ClockSetter, IntervalCodes) {
    const struct {
        const char* text;
        uint32_t ms;
    } cases[] = {{"0", 1800000},  {"1", 3600000}, {"2", 7200000}, {"3", 18000000}, {"7", 1800000},
                 {"9", 1800000},  {"-1", 1800000}, {"", 1800000}, {"two", 1800000}, {"2x", 1800000}};
    for (const auto& c : cases) EXPECT_EQ(horiq::IntervalMs(horiq::IntervalCode(c.text)), c.ms) << c.text;
}

TEST(ClockSetter, StoredPasswordsRoundTripForEveryByteAtEveryPlace) {
    for (int place = 0; place < 8; ++place) {
        for (int b = 0; b < 256; ++b) {
            std::string password(8, 'a');
            password[size_t(place)] = char(b);
            const std::string stored = horiq::ScramblePassword(password);
            ASSERT_EQ(stored.size(), password.size());
            EXPECT_EQ(horiq::UnscramblePassword(stored), password) << place << " " << b;
            // Printable stays printable, anything else stays as it was; from
            // the seventh byte on nothing changes.
            const unsigned char s = static_cast<unsigned char>(stored[size_t(place)]);
            if (b >= 0x20 && b <= 0x7E) {
                EXPECT_TRUE(s >= 0x20 && s <= 0x7E) << place << " " << b;
            } else {
                EXPECT_EQ(s, b);
            }
            if (place >= 6) {
                EXPECT_EQ(s, b);
            }
        }
    }
    EXPECT_NE(horiq::ScramblePassword("secret"), "secret");
    EXPECT_EQ(horiq::ScramblePassword(""), "");
}

// Stored forms worked out by hand: the first six printable bytes move on by
// 37, 11, 74, 52, 23 and 88 places through the 95 printable bytes.
TEST(ClockSetter, StoredPasswordsAsTheBookHoldsThem) {
    const struct {
        const char* password;
        const char* stored;
    } cases[] = {
        {"abc", "'mN"},
        {"adminpw", "'oX>&iw"},  // the seventh byte stays
        {"secret", "9pNG|m"},
        {"~~~~~~", "D*iS6w"},  // past the last printable byte, on from the first
        {"a\tb", "'\tM"},  // a tab is not printable: it stays
        {"\x01\x7f\xa0", "\x01\x7f\xa0"},  // not printable: unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(horiq::ScramblePassword(c.password), c.stored) << c.password;
        EXPECT_EQ(horiq::UnscramblePassword(c.stored), c.password) << c.password;
    }
}

TEST(ClockSetter, StarsStandForTheStoredCharacters) {
    EXPECT_EQ(horiq::Stars("abc"), "***");
    EXPECT_EQ(horiq::Stars("12345678"), "******");
    EXPECT_EQ(horiq::Stars(""), "");
    // One more character typed after three stars.
    EXPECT_EQ(horiq::RebuildPassword("***x", "abc"), "abcx");
    // The last of four stars deleted.
    EXPECT_EQ(horiq::RebuildPassword("***", "abcd"), "abc");
    // A star typed past the stored end is a zero.
    EXPECT_EQ(horiq::RebuildPassword("****", "abc"), "abc0");
    // Typed over: plain characters are taken.
    EXPECT_EQ(horiq::RebuildPassword("x*y", "abc"), "xby");
    // Eight stored characters behind six stars: the two past them are kept
    // only while the stars stand.
    EXPECT_EQ(horiq::RebuildPassword("******", "12345678"), "123456");
}

TEST(ClockSetter, PortsAreDecimalNumbers) {
    uint16_t p = 0;
    EXPECT_TRUE(horiq::ParsePort("5000", &p));
    EXPECT_EQ(p, 5000);
    EXPECT_TRUE(horiq::ParsePort("65535", &p));
    for (const char* bad : {"", "0", "65536", "50a0", " 5000", "-1", "999999"}) {
        EXPECT_FALSE(horiq::ParsePort(bad, &p)) << bad;
    }
}

TEST(ClockSetter, RequestBytes) {
    uint8_t login[proto::kLoginRequestSize];
    proto::EncodeLoginRequest(proto::MakeLoginRequest(1, "0123456789"), login);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(login), sizeof login),
              std::string("\x00\x00\x11\xF4\x00\x01" "01234567", 14));
    proto::EncodeLoginRequest(proto::MakeLoginRequest(1, "abc"), login);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(login), sizeof login),
              std::string("\x00\x00\x11\xF4\x00\x01" "abc\0\0\0\0\0", 14));
    proto::DVRTIME t;
    t.year = 2009;
    t.month = 3;
    t.day = 7;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    uint8_t set[proto::kSetTimeRequestSize];
    proto::EncodeSetTimeRequest(t, set);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(set), sizeof set),
              std::string("\x00\x00\x10\x0E\x07\xD9\x03\x07\x0E\x05\x09\x00", 12));
}

}  // namespace
