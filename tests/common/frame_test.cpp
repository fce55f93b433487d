/*
 * Checks the byte layout of the stream's frame header and of two payloads, the index frame and the
 * file header frame. Each is encoded, compared with fixed bytes or positions, and decoded again,
 * so that an error made alike in both directions is still caught. Input one byte too short must be
 * refused, as must a header without its four marker bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/common/frame.h"

namespace {

TEST(FrameHeader, EncodesBigEndianFields) {
    media::FRAME_HEADER h;
    h.back_link = 0x01020304;
    h.time = 0xA0B0C0D0;
    h.channel = 7;
    h.type = media::kFrameAudio;
    h.length = 164;
    uint8_t raw[media::kFrameHeaderSize];
    media::EncodeFrameHeader(h, raw);
    // The marker, two 4-byte fields, one byte each for channel and type, then a 2-byte length: 164
    // is 0x00A4.
    const uint8_t expected[16] = {0x55, 0xAA, 0xAA, 0x55, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0, 7, 3, 0x00, 0xA4};
    EXPECT_EQ(0, std::memcmp(raw, expected, 16));

    media::FRAME_HEADER back;
    ASSERT_TRUE(media::DecodeFrameHeader(raw, sizeof raw, &back));
    EXPECT_EQ(back.back_link, h.back_link);
    EXPECT_EQ(back.time, h.time);
    EXPECT_EQ(back.channel, h.channel);
    EXPECT_EQ(back.type, h.type);
    EXPECT_EQ(back.length, h.length);
}

TEST(FrameHeader, RefusesShortOrUnmarkedBytes) {
    // The marker is whole and the other fields are zero, so the first refusal is due to the length
    // of 15 alone.
    uint8_t raw[16] = {0x55, 0xAA, 0xAA, 0x55};
    media::FRAME_HEADER h;
    EXPECT_FALSE(media::DecodeFrameHeader(raw, 15, &h));
    EXPECT_FALSE(media::DecodeFrameHeader(nullptr, 16, &h));
    raw[3] = 0x54;
    EXPECT_FALSE(media::DecodeFrameHeader(raw, 16, &h));
    EXPECT_FALSE(media::HasFrameMagic(raw));
}

TEST(IndexFrame, RoundTripAndSlots) {
    media::INDEX_FRAME f;
    // Each value carries its slot number in both its highest and lowest byte, which exposes
    // swapped slots and swapped bytes alike: slot 1 is 0x10000001, so raw[4] is 0x10 and raw[7] is
    // 0x01.
    for (int i = 0; i < 7; ++i) f.back[i] = 0x10000000u * uint32_t(i) + uint32_t(i);
    uint8_t raw[media::kIndexPayloadSize];
    media::EncodeIndexFrame(f, raw);
    EXPECT_EQ(raw[4], 0x10);
    EXPECT_EQ(raw[7], 0x01);
    media::INDEX_FRAME back;
    ASSERT_TRUE(media::DecodeIndexFrame(raw, sizeof raw, &back));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(back.back[i], f.back[i]);
    EXPECT_FALSE(media::DecodeIndexFrame(raw, 27, &back));

    // The distances sit on both sides of each limit. Below 5 is slot 6, then 5, 10, 50, 100, 500
    // and 1000 each begin the next lower slot, and slot 0 has no upper limit.
    const struct {
        uint32_t d;
        int slot;
    } cases[] = {{0, 6}, {1, 6}, {4, 6}, {5, 5}, {9, 5}, {10, 4}, {49, 4}, {50, 3}, {99, 3},
                 {100, 2}, {499, 2}, {500, 1}, {999, 1}, {1000, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) EXPECT_EQ(media::IndexSlotFor(c.d), c.slot) << c.d;
}

TEST(FileHeaderFrame, FieldsAreZeroPaddedAndTerminated) {
    uint8_t raw[media::kFileHeaderPayloadSize];
    std::memset(raw, 0xEE, sizeof raw);
    media::EncodeFileHeaderFrame("dvr-7", "Gate", raw);
    // Comparing 6 bytes takes in the NUL after the five letters. The channel name starts at 64,
    // the second of two 64-byte fields.
    EXPECT_EQ(0, std::memcmp(raw, "dvr-7\0", 6));
    EXPECT_EQ(0, std::memcmp(raw + 64, "Gate\0", 5));
    for (size_t i = 5; i < 64; ++i) EXPECT_EQ(raw[i], 0) << i;
    for (size_t i = 68; i < 128; ++i) EXPECT_EQ(raw[i], 0) << i;
    std::string host, channel;
    ASSERT_TRUE(media::DecodeFileHeaderFrame(raw, sizeof raw, &host, &channel));
    EXPECT_EQ(host, "dvr-7");
    EXPECT_EQ(channel, "Gate");
    EXPECT_FALSE(media::DecodeFileHeaderFrame(raw, 127, &host, &channel));
}

TEST(FileHeaderFrame, LongNamesKeepTheirTerminator) {
    uint8_t raw[media::kFileHeaderPayloadSize];
    // Longer than a field: at most 63 characters fit, since the last byte of each, 63 and 127,
    // stays NUL.
    const std::string long_name(100, 'x');
    media::EncodeFileHeaderFrame(long_name, long_name, raw);
    EXPECT_EQ(raw[63], 0);
    EXPECT_EQ(raw[127], 0);
    // A field from outside without any NUL is read up to its end only.
    std::memset(raw, 'y', sizeof raw);
    std::string host, channel;
    ASSERT_TRUE(media::DecodeFileHeaderFrame(raw, sizeof raw, &host, &channel));
    EXPECT_EQ(host, std::string(64, 'y'));
    EXPECT_EQ(channel, std::string(64, 'y'));
}

}  // namespace
