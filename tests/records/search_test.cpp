/*
 * Checks the byte layout and the limits of a record search, from request to listed result. A query
 * with a fixed period is built into request bytes, compared with known bytes and offsets, and
 * decoded again as the recorder reads it. Sample records then pass through their 37-byte form and
 * through replies that are cut short. The last test looks up display texts and shows how codes
 * outside the tables are replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/records/record_texts.h"
#include "recorder/records/search.h"

namespace {

using korvex::RECORDINFO;
using korvex::SearchQuery;

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    return std::vector<uint8_t>(v.begin() + long(at), v.begin() + long(at + n));
}

// Bit 0 of the mask stands for channel 1, so 1u << 4 asks for channel 5. The period is fixed,
// which leaves the mask and the card fields as the inputs that vary.
SearchQuery Query(uint16_t mask) {
    SearchQuery q;
    q.start = {2005, 3, 7, 12, 34, 56};
    q.end = {2005, 3, 8, 0, 0, 0};
    q.channel_mask = mask;
    return q;
}

TEST(SearchRequest, ExactBytes) {
    const auto out = korvex::BuildSearchRequest(Query(1u << 4));
    // Numbers go out high byte first: 2005 is 07 D5, and 12:34:56 is 0C 22 38 followed by a zero
    // byte.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x10, 0x0A,                          // header
        0x07, 0xD5, 0x03, 0x07, 0x0C, 0x22, 0x38, 0x00,  // start
        0x07, 0xD5, 0x03, 0x08, 0x00, 0x00, 0x00, 0x00,  // end
        0x00, 0x01,                                      // constant
        0x00, 0x00, 0x00, 0x01,                          // count
        0x00, 0x00, 0x00, 0x05,                          // channel 5
    };
    EXPECT_EQ(out, expected);
}

// Every selected channel is sent: the first in the body, the others after it.
TEST(SearchRequest, ChannelsAndCardNumber) {
    // An empty mask still sends one channel entry: count 1 with channel 0. Otherwise count is the
    // number of set bits, first is the lowest channel, and further holds the rest in rising order.
    const struct {
        uint16_t mask;
        bool by_card;
        const char* card;
        uint32_t count, first;
        std::vector<uint32_t> further;
    } cases[] = {
        {0, false, "", 1, 0, {}},
        {1u << 2, false, "", 1, 3, {}},
        {(1u << 2) | (1u << 6), false, "", 2, 3, {7}},
        {(1u << 0) | (1u << 4) | (1u << 8), false, "", 3, 1, {5, 9}},
        {0xFFFF, false, "", 16, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {1u << 0, true, "12345", 1, 1, {}},
        {0, true, "", 1, 0, {}},
        {(1u << 1) | (1u << 15), true, "123456789012345678901234567890", 2, 2, {16}},
    };
    for (const auto& tc : cases) {
        SearchQuery q = Query(tc.mask);
        q.by_card = tc.by_card;
        q.card_number = tc.card;
        const auto out = korvex::BuildSearchRequest(q);
        const size_t tail = 4 * tc.further.size();
        // Four header bytes, 26 fixed body bytes (8 + 8 + 2 + 4 + 4), four per further channel and
        // 25 for a card. The last case gives 4 + 26 + 4 + 25 = 59. The check is fatal because the
        // lines below index the buffer by these sizes.
        ASSERT_EQ(out.size(), 4 + 26 + tail + (tc.by_card ? 25 : 0)) << tc.mask;
        EXPECT_EQ(out[3], tc.by_card ? 0x58 : 0x0A);
        EXPECT_EQ(out[2], tc.by_card ? 0x12 : 0x10);

        korvex::SEARCHREQUEST body;
        ASSERT_TRUE(korvex::DecodeSearchRequest(out.data() + 4, out.size() - 4, &body));
        EXPECT_EQ(body.constant, 1);
        EXPECT_EQ(body.channel_count, tc.count) << tc.mask;
        EXPECT_EQ(body.first_channel, tc.first) << tc.mask;
        for (size_t i = 0; i < tc.further.size(); ++i) {
            const uint8_t* p = out.data() + 30 + 4 * i;
            EXPECT_EQ(uint32_t((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]), tc.further[i]);
        }
        if (tc.by_card) {
            std::string card(tc.card);
            // At most 20 characters are sent, so the 30-digit number loses its last ten and at
            // least five zero bytes close the 25-byte field.
            card.resize(std::min<size_t>(card.size(), 20));
            std::vector<uint8_t> field(card.begin(), card.end());
            field.resize(25, 0);
            EXPECT_EQ(Slice(out, 30 + tail, 25), field);
        }

        // The recorder reads back what was asked.
        SearchQuery back;
        const uint16_t code = tc.by_card ? korvex::kCmdSearchByCard : korvex::kCmdSearch;
        ASSERT_TRUE(korvex::DecodeSearchQuery(code, out.data() + 4, out.size() - 4, &back)) << tc.mask;
        // For the empty mask this shows that count 1 with channel 0 reads back as no bit set.
        EXPECT_EQ(back.channel_mask, tc.mask);
        EXPECT_EQ(back.start, q.start);
        EXPECT_EQ(back.end, q.end);
        EXPECT_EQ(back.by_card, tc.by_card);
        EXPECT_EQ(back.card_number, std::string(tc.card).substr(0, 20));
        // Missing tail bytes are not read past.
        if (out.size() > 30) {
            // Subtracting 5 drops the header and one more byte, which cuts into the last further
            // channel or the card field.
            EXPECT_FALSE(korvex::DecodeSearchQuery(code, out.data() + 4, out.size() - 5, &back)) << tc.mask;
        }
    }
}

TEST(SearchRequest, RecorderRefusesBadChannelFields) {
    // The offsets below are the low bytes of three body fields: 21 of the count, 25 of the first
    // channel, 29 of the second. Channel 0 is refused here, although a request with an empty mask
    // carries it, because the count is 2.
    auto body = korvex::BuildSearchRequest(Query(0b110));  // count 2: 2, then 3
    body.erase(body.begin(), body.begin() + 4);
    SearchQuery q;
    const struct {
        size_t at;
        uint8_t value;
    } cases[] = {{21, 0}, {21, 17}, {25, 0}, {25, 17}, {29, 0}, {29, 17}};
    for (const auto& tc : cases) {
        auto bad = body;
        bad[tc.at] = tc.value;
        EXPECT_FALSE(korvex::DecodeSearchQuery(korvex::kCmdSearch, bad.data(), bad.size(), &q))
            << tc.at << " " << int(tc.value);
    }
    EXPECT_TRUE(korvex::DecodeSearchQuery(korvex::kCmdSearch, body.data(), body.size(), &q));
}

RECORDINFO Sample(uint32_t tag) {
    RECORDINFO r;
    r.file_tag = tag;
    r.hard_disk = 1;
    r.channel = 3;
    r.audio = 1;
    r.record_type = 2;
    r.quality = 4;
    r.start = {2005, 3, 7, 12, 34, 56};
    r.end = {2005, 3, 7, 13, 0, 0};
    r.file_size = 1048576;
    return r;
}

TEST(RecordInfo, ExactBytesAndBack) {
    RECORDINFO r = Sample(0x12345678);
    r.frame_rate = 2;
    r.video_standard = 1;
    r.resolution = 1;
    uint8_t raw[korvex::kRecordInfoSize];
    korvex::EncodeRecordInfo(r, raw);
    const std::vector<uint8_t> expected = {
        0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x01, 0x03, 0x01, 0x00, 0x02, 0x00,
        0x04, 0x07, 0xD5, 0x03, 0x07, 0x0C, 0x22, 0x38, 0x00, 0x07, 0xD5, 0x03, 0x07,
        0x0D, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x02, 0x01, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + sizeof raw), expected);
    RECORDINFO back;
    // No field of this record is zero, so encoding the decoded copy again exposes a field the
    // decoder lost without a check for each one.
    ASSERT_TRUE(korvex::DecodeRecordInfo(raw, sizeof raw, &back));
    uint8_t again[korvex::kRecordInfoSize];
    korvex::EncodeRecordInfo(back, again);
    EXPECT_EQ(std::vector<uint8_t>(again, again + sizeof again), expected);
    EXPECT_FALSE(korvex::DecodeRecordInfo(raw, sizeof raw - 1, &back));
}

// Replies of 0, 1 and many records, and ones that end before the count says.
TEST(SearchReply, CountIsCheckedAgainstTheBytes) {
    std::vector<RECORDINFO> three = {Sample(1), Sample(2), Sample(3)};
    // Three records take 111 bytes; cutting 18 leaves 93, which is two whole records and 19 bytes
    // of a third, so two are listed. Cutting 38 from a single record also removes a byte of the
    // count.
    const struct {
        size_t records;
        long cut;  // bytes taken off the end
        bool complete;
        size_t listed;
    } cases[] = {{0, 0, true, 0}, {1, 0, true, 1}, {3, 0, true, 3}, {3, 18, false, 2}, {3, 37, false, 2},
                 {3, 37 * 3, false, 0}, {1, 37 + 1, false, 0}};
    for (const auto& tc : cases) {
        const std::vector<RECORDINFO> sent(three.begin(), three.begin() + long(tc.records));
        auto out = korvex::BuildSearchReply(sent);
        ASSERT_TRUE(korvex::IsSearchReply(out.data()));
        out.resize(out.size() - size_t(tc.cut));
        const auto reply = korvex::DecodeSearchReply(out.data() + 4, out.size() - 4);
        EXPECT_EQ(reply.complete, tc.complete) << tc.records << "/" << tc.cut;
        // A count that is itself cut reads as 0; otherwise the announced number stays as sent,
        // even when fewer records arrive.
        EXPECT_EQ(reply.announced, tc.cut > long(37 * tc.records) ? 0 : tc.records);
        ASSERT_EQ(reply.records.size(), tc.listed) << tc.records << "/" << tc.cut;
        for (size_t i = 0; i < tc.listed; ++i) EXPECT_EQ(reply.records[i].file_tag, i + 1);  // reply order
    }
    const uint8_t wrong[4] = {0, 0, 0x10, 0x0C};
    EXPECT_FALSE(korvex::IsSearchReply(wrong));
}

TEST(RecordTexts, ValuesAreCheckedAgainstTheirTables) {
    EXPECT_STREQ(korvex::kRecordTypeTextIds.At(2), "IDS_TYPE_TIME");
    EXPECT_EQ(korvex::kRecordTypeTextIds.At(3), nullptr);
    EXPECT_STREQ(korvex::kQualityTextIds.At(4), "IDS_QUALITY_BEST");
    EXPECT_EQ(korvex::kQualityTextIds.At(5), nullptr);
    EXPECT_EQ(korvex::kAudioTextIds.At(2), nullptr);
    EXPECT_EQ(korvex::kOsdQualityTextIds.At(5), nullptr);
    EXPECT_STREQ(korvex::kFrameRateTexts.At(2), "X1/4");
    EXPECT_EQ(korvex::kFrameRateTexts.At(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(korvex::kFrameRateTexts.IndexOf("X1/16"), 4);
    EXPECT_EQ(korvex::kVideoStandardTexts.IndexOf("SECAM"), -1);
    EXPECT_STREQ(korvex::kResolutionTexts.At(1), "2CIF");

    EXPECT_EQ(korvex::ChannelNameIndex(0), -1);
    EXPECT_EQ(korvex::ChannelNameIndex(1), 0);
    EXPECT_EQ(korvex::ChannelNameIndex(16), 15);
    EXPECT_EQ(korvex::ChannelNameIndex(17), -1);

    // Each of these six codes lies outside its table and has to become 0 on its own, while the tag
    // passes through unchanged.
    RECORDINFO r = Sample(9);
    r.audio = 2;
    r.record_type = 7;
    r.quality = 5;
    r.frame_rate = 5;
    r.video_standard = 2;
    r.resolution = 9;
    const RECORDINFO listed = korvex::ListedRecord(r);
    EXPECT_EQ(listed.audio, 0);
    EXPECT_EQ(listed.record_type, 0);
    EXPECT_EQ(listed.quality, 0);
    EXPECT_EQ(listed.frame_rate, 0);
    EXPECT_EQ(listed.video_standard, 0);
    EXPECT_EQ(listed.resolution, 0);
    EXPECT_EQ(listed.file_tag, 9u);
    EXPECT_EQ(korvex::ListedRecord(Sample(4)).quality, 4);
}

}  // namespace
