/*
 * Checks the byte layout and the reading rules of the recorder's configuration messages. A request
 * starts with a four-byte header whose last two bytes are the command; writing the system
 * configuration adds a channel count, a length and the record, with count and length in network
 * order. On the way back the prefix is decoded first, its length decides how much of the body is
 * kept or discarded, and only a complete body reaches the caller. Stream plays the socket for
 * these reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recorder/config/config_choices.h"
#include "recorder/config/config_exchange.h"

namespace {

using korvex::DVRSYSCONFIG;
using korvex::kSysConfigSize;

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(ConfigExchange, HeaderOnlyRequests) {
    uint8_t h[4];
    korvex::EncodeConfigRequest(korvex::kCmdGetSysConfig, h);
    EXPECT_EQ(Bytes(h, 4), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x00}));
    korvex::EncodeConfigRequest(korvex::kCmdGetRecConfig, h);
    EXPECT_EQ(Bytes(h, 4), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x18}));
    const uint8_t reply[4] = {0x00, 0x00, 0x10, 0x03};
    EXPECT_EQ(korvex::ConfigReplyCode(reply), korvex::kCmdSetSysConfigReply);
}

// The write is one 4355-byte block: header 0x1002, channel count, 4347, and the
// record with the marker stamped in (the caller's image keeps the marker).
TEST(ConfigExchange, WriteBlockLayout) {
    DVRSYSCONFIG c;
    c.system_id = 7;
    std::vector<uint8_t> out(korvex::kSysConfigMessageSize);
    ASSERT_EQ(out.size(), 4355u);
    // 4 bytes of header, 2 of count, 2 of length and 4347 of record make 4355; 4347 is 0x10FB on
    // the wire.
    korvex::BuildSetSysConfigRequest(&c, 4, out.data());
    EXPECT_TRUE(korvex::HasConfigMarker(c));
    EXPECT_EQ(Bytes(out.data(), 12),
              (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x02, 0x00, 0x04, 0x10, 0xFB, 0x55, 0xAA, 0xAA, 0x55}));
    std::vector<uint8_t> record(kSysConfigSize);
    // Encoded after the build, so that c carries the same marker as the message.
    korvex::EncodeSysConfig(c, record.data());
    EXPECT_EQ(Bytes(out.data() + 8, kSysConfigSize), record);
    // The record starts behind 8 bytes, so its offset 0x09, where the system id's 7 shows, is
    // out[17].
    EXPECT_EQ(out[8 + 0x09], 7);

    // A count the program never got from a fetch still goes out within 1..16.
    korvex::BuildSetSysConfigRequest(&c, 0, out.data());
    EXPECT_EQ(out[5], 1);
    korvex::BuildSetSysConfigRequest(&c, 40, out.data());
    EXPECT_EQ(out[5], 16);
}

TEST(ConfigExchange, ChannelCountIsClampedWhereItIsRead) {
    const struct {
        uint16_t reported;
        int channels;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}, {17, 16}, {0xFFFF, 16}};
    for (const auto& tc : cases) {
        uint8_t raw[4] = {uint8_t(tc.reported >> 8), uint8_t(tc.reported), 0x10, 0xFB};
        korvex::SysConfigPrefix p;
        ASSERT_TRUE(korvex::DecodeSysConfigPrefix(raw, 4, &p));
        // channels is clamped to 1..16 while reported_channels keeps the raw value, so a reported
        // 17 gives 16 and 17.
        EXPECT_EQ(p.channels, tc.channels) << tc.reported;
        EXPECT_EQ(p.reported_channels, tc.reported);
        EXPECT_EQ(p.length, 4347);
    }
    korvex::SysConfigPrefix p;
    EXPECT_FALSE(korvex::DecodeSysConfigPrefix(nullptr, 4, &p));
}

TEST(ConfigExchange, BodyPlan) {
    const struct {
        uint16_t length;
        bool complete;
        size_t keep, discard;
    } cases[] = {{0, false, 0, 0},         {1, false, 0, 1},        {4346, false, 0, 4346},
                 {4347, true, 4347, 0},    {4348, true, 4347, 1},   {65535, true, 4347, 61188}};
    for (const auto& tc : cases) {
        // keep and discard add up to the announced length, so the whole body is read off the
        // session: 65535 - 4347 = 61188. A body short of 4347 bytes is discarded entirely.
        const auto plan = korvex::PlanSysConfigBody(tc.length);
        EXPECT_EQ(plan.complete, tc.complete) << tc.length;
        EXPECT_EQ(plan.keep, tc.keep) << tc.length;
        EXPECT_EQ(plan.discard, tc.discard) << tc.length;
    }
}

// A byte stream standing in for the session socket.
struct Stream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    // The returned function holds this, so the Stream must outlive it. It gives all n bytes or
    // fails, and a failed read uses up what was left.
    korvex::RecvExact Recv() {
        return [this](uint8_t* buf, size_t n) {
            if (bytes.size() - pos < n) {
                pos = bytes.size();
                return false;
            }
            std::memcpy(buf, bytes.data() + pos, n);
            pos += n;
            return true;
        };
    }
};

// Reads the body of the 0x1001 reply for several lengths, with the next
// reply's header right behind it: the session must stay in step, no byte past
// the record may reach the image, and a short body stores nothing.
TEST(ConfigExchange, ReplyBodyLengths) {
    DVRSYSCONFIG sent;
    sent.marker = korvex::kSysConfigMarker;
    sent.system_id = 42;
    korvex::SetFieldText(sent.channels[15].name, "Last");
    sent.cover[15].height = 0x0120;
    std::vector<uint8_t> record(kSysConfigSize);
    korvex::EncodeSysConfig(sent, record.data());

    const struct {
        uint16_t length;
        bool ok;
    } cases[] = {{0, false}, {100, false}, {4346, false}, {4347, true}, {4348, true}, {65535, true}};
    const std::vector<uint8_t> next = {0x00, 0x00, 0x10, 0x19};
    for (const auto& tc : cases) {
        Stream s;
        s.bytes = {0x00, 0x20, uint8_t(tc.length >> 8), uint8_t(tc.length)};  // 32 channels reported
        for (size_t i = 0; i < tc.length; ++i) s.bytes.push_back(i < kSysConfigSize ? record[i] : 0xEE);
        s.bytes.insert(s.bytes.end(), next.begin(), next.end());

        DVRSYSCONFIG got;
        // 999 here and -1 below are marks that a failed read must leave in place.
        got.system_id = 999;
        int channels = -1;
        EXPECT_EQ(korvex::ReadSysConfigReplyBody(s.Recv(), &channels, &got), tc.ok) << tc.length;
        EXPECT_EQ(s.pos, 4u + tc.length) << tc.length;  // whole body consumed, next reply untouched
        if (tc.ok) {
            // The 32 channels reported in the prefix arrive clamped.
            EXPECT_EQ(channels, 16);
            std::vector<uint8_t> again(kSysConfigSize);
            korvex::EncodeSysConfig(got, again.data());
            EXPECT_EQ(again, record) << tc.length;
        } else {
            EXPECT_EQ(channels, -1);
            EXPECT_EQ(got.system_id, 999) << tc.length;
        }
    }
}

TEST(ConfigExchange, ReplyCutShortFails) {
    std::vector<uint8_t> record(kSysConfigSize, 0);
    // The cuts fall before the prefix, inside it, inside the record, and 10 bytes into the 5000 -
    // 4347 = 653 that are to be discarded. In the last case the record is complete, but the
    // missing tail still fails the read.
    for (size_t cut : {size_t(0), size_t(3), size_t(4 + 100), size_t(4 + kSysConfigSize + 10)}) {
        Stream s;
        s.bytes = {0x00, 0x04, 0x13, 0x88};  // 5000 bytes announced
        s.bytes.insert(s.bytes.end(), 5000, 0x00);
        s.bytes.resize(cut);
        DVRSYSCONFIG got;
        int channels = -1;
        EXPECT_FALSE(korvex::ReadSysConfigReplyBody(s.Recv(), &channels, &got)) << cut;
        EXPECT_EQ(channels, -1);
    }
}

// The record configuration goes out in network order every time.
TEST(ConfigExchange, RecordConfigurationMessage) {
    korvex::DVRRECCONFIG c;
    // The two bytes differ so that their order shows: 0x01 must go out first.
    c.record_masks[1] = 0x0102;
    std::vector<uint8_t> first(korvex::kRecConfigMessageSize), second(korvex::kRecConfigMessageSize);
    korvex::EncodeRecConfigMessage(korvex::kCmdSetRecConfig, c, first.data());
    // A second encoding of the same c would differ if the first had swapped its fields in place.
    korvex::EncodeRecConfigMessage(korvex::kCmdSetRecConfig, c, second.data());
    EXPECT_EQ(first, second);
    EXPECT_EQ(Bytes(first.data(), 4), (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x1A}));
    EXPECT_EQ(first[4 + 0xC8], 0x01);
    EXPECT_EQ(first[4 + 0xC9], 0x02);
    korvex::DVRRECCONFIG back;
    ASSERT_TRUE(korvex::DecodeRecConfig(first.data() + 4, korvex::kRecConfigSize, &back));
    EXPECT_EQ(back.record_masks[1], 0x0102);
}

TEST(ConfigChoices, ValuesOutsideTheListSelectNothing) {
    // The item count is exclusive: 6 is the last index accepted.
    EXPECT_EQ(korvex::ChoiceIndex(6, korvex::kLanguageItems), 6);
    EXPECT_EQ(korvex::ChoiceIndex(7, korvex::kLanguageItems), -1);
    EXPECT_EQ(korvex::ChoiceIndex(0, 0), -1);  // an empty protocol list
    // Without a valid selection, -1 or 7 here, the previous value 9 is kept.
    EXPECT_EQ(korvex::StoredChoice(-1, korvex::kLanguageItems, 9), 9u);
    EXPECT_EQ(korvex::StoredChoice(7, korvex::kLanguageItems, 9), 9u);
    EXPECT_EQ(korvex::StoredChoice(3, korvex::kLanguageItems, 9), 3u);
}

}  // namespace
