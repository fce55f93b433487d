/*
 * Checks the byte layout of the encoded DVRRECCONFIG record against hand-written offsets, then
 * decoding and the alarm input bits. One test sets single parts of an empty record and compares
 * the whole encoded buffer. Another decodes a patterned buffer and encodes it twice, which ties
 * the two directions together. The last works on the struct alone through the input helpers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "recorder/config/recconfig.h"

namespace {

using korvex::DVRRECCONFIG;
using korvex::kRecConfigSize;

TEST(RecConfig, FieldsLandAtTheirOffsets) {
    const struct {
        const char* what;
        // Offsets count from the record's start. A ptz entry takes 11 bytes, so channel 16 begins
        // at 0x016 + 15 * 11 = 0x0BB and its address, the fifth byte, lies at 0x0BF.
        size_t offset;
        std::vector<uint8_t> bytes;
        std::function<void(DVRRECCONFIG&)> set;
    } cases[] = {
        {"general", 0x000, {24, 4, 1, 40, 1}, [](DVRRECCONFIG& c) { c.video_users = 24; c.alarm_output = 4; c.occlusion_detection = 1; c.occlusion_sensitivity = 40; c.disk_error_report = 1; }},
        {"reserved 1", 0x005, {0xA5}, [](DVRRECCONFIG& c) { c.reserved1[0] = 0xA5; }},
        {"ptz ch1", 0x016, {1, 4, 2, 7, 255, 2, 1, 1, 1, 9, 9},
         [](DVRRECCONFIG& c) { c.ptz[0] = {1, 4, 2, 7, 255, 2, 1, 1, 1, {9, 9}}; }},
        {"ptz ch16 address", 0x0BF, {0x20}, [](DVRRECCONFIG& c) { c.ptz[15].address = 0x20; }},
        {"mask input 1", 0x0C6, {0x80, 0x05}, [](DVRRECCONFIG& c) { c.record_masks[0] = 0x8005; }},
        {"mask input 16", 0x0E4, {0x00, 0x06}, [](DVRRECCONFIG& c) { c.record_masks[15] = 6; }},
        {"input types", 0x0E6, {0x80, 0x01}, [](DVRRECCONFIG& c) { c.alarm_input_types = 0x8001; }},
        {"reserved 2 end", 0x205, {0x5A}, [](DVRRECCONFIG& c) { c.reserved2[285] = 0x5A; }},
    };
    for (const auto& tc : cases) {
        DVRRECCONFIG c;
        tc.set(c);
        // The 0xEE fill shows a byte the encoder skips, since the expected buffer is zero there.
        std::vector<uint8_t> raw(kRecConfigSize, 0xEE);
        korvex::EncodeRecConfig(c, raw.data());
        std::vector<uint8_t> expected(kRecConfigSize, 0);
        std::copy(tc.bytes.begin(), tc.bytes.end(), expected.begin() + long(tc.offset));
        EXPECT_EQ(raw, expected) << tc.what;
    }
}

// The masks are host order in the struct and network order on the wire, so
// writing the same record twice sends the same bytes.
TEST(RecConfig, MasksAreHostOrderAndEveryByteSurvives) {
    std::vector<uint8_t> in(kRecConfigSize);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7 + 3);
    // Unequal bytes tell the orders apart: 00 05 is 5 when swapped properly and 0x0500 when not.
    in[0x0C6] = 0x00;
    in[0x0C7] = 0x05;
    DVRRECCONFIG c;
    ASSERT_TRUE(korvex::DecodeRecConfig(in.data(), in.size(), &c));
    EXPECT_EQ(c.record_masks[0], 5);
    // A refused decode that cleared c would fail the comparisons below.
    EXPECT_FALSE(korvex::DecodeRecConfig(in.data(), kRecConfigSize - 1, &c));

    std::vector<uint8_t> first(kRecConfigSize), second(kRecConfigSize);
    korvex::EncodeRecConfig(c, first.data());
    korvex::EncodeRecConfig(c, second.data());
    EXPECT_EQ(first, in);
    EXPECT_EQ(second, in);
}

TEST(RecConfig, AlarmInputTypeBits) {
    DVRRECCONFIG c;
    korvex::SetAlarmInputClosed(c, 0, true);
    korvex::SetAlarmInputClosed(c, 15, true);
    korvex::SetAlarmInputClosed(c, 16, true);  // no such input
    EXPECT_EQ(c.alarm_input_types, 0x8001);
    EXPECT_TRUE(korvex::AlarmInputClosed(c, 15));
    EXPECT_FALSE(korvex::AlarmInputClosed(c, 16));
    korvex::SetAlarmInputClosed(c, 0, false);
    EXPECT_EQ(c.alarm_input_types, 0x8000);
}

}  // namespace
