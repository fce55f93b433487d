/*
 * Tests how a found record becomes a row of texts in the list and a node of the play list. The
 * texts are loaded once through a lookup by id, then serve both the rows and the nodes.
 * BuildPlayList links the chosen records in both directions and hands the nodes to the caller, who
 * gives them back to FreePlayList with their count.
 */
#include "recorder/records/playnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvex;

namespace {

// The texts as the English string file has them, by id.
std::string English(const char* id) {
    // Copied into a string so that == compares the characters and not the pointers.
    const std::string s = id;
    if (s == "IDS_TYPE_HAND") return "Manual";
    if (s == "IDS_TYPE_ALARM") return "Alarm";
    if (s == "IDS_TYPE_TIME") return "Schedule";
    if (s == "IDS_AUDIO_NO") return "No";
    if (s == "IDS_AUDIO_YES") return "Yes";
    if (s == "IDS_QUALITY_LOW") return "Low";
    if (s == "IDS_QUALITY_NORMAL") return "Normal";
    if (s == "IDS_QUALITY_GOOD") return "Good";
    if (s == "IDS_QUALITY_BETTER") return "Better";
    if (s == "IDS_QUALITY_BEST") return "Best";
    // An id missing above shows as "?" in a cell and so fails the comparison.
    return "?";
}

// Channels count from 1, so channel 3 reads index 2. Channels 3 and 4 have the same name on
// purpose.
const std::string kNames[16] = {"Door", "Yard", "Gate", "Gate", "", "", "", "", "", "", "", "", "", "", "", ""};

// A record whose coded values all lie inside their tables; tests change just the fields they are
// about.
RECORDINFO Record(uint32_t tag, uint8_t channel) {
    RECORDINFO r;
    r.file_tag = tag;
    r.hard_disk = 2;
    r.channel = channel;
    r.audio = 1;
    r.record_type = 1;
    r.quality = 3;
    r.start = proto::DVRTIME{2026, 12, 13, 9, 5, 0};
    r.end = proto::DVRTIME{2026, 12, 13, 9, 5, 3};
    r.file_size = 123456;
    r.frame_rate = 2;
    r.video_standard = 1;
    r.resolution = 1;
    return r;
}

TEST(RecordRows, CellTextsOfARecord) {
    const RecordTexts texts = LoadRecordTexts(English);
    RECORDINFO r = Record(255, 3);
    // Size and disk number are shown as signed 32-bit values, so 0x80000000 becomes -2147483648
    // and 0xFFFFFFFF becomes -1. The tag is shown as eight hex digits.
    r.file_size = 0x80000000u;
    r.hard_disk = 0xFFFFFFFFu;
    EXPECT_EQ(RecordRowTexts(r, 0, kNames, texts),
              (std::vector<std::string>{"1", "Gate", "-1", "2026-12-13 09:05:00", "2026-12-13 09:05:03", "Yes",
                                        "Alarm", "Better", "-2147483648", "0x000000FF", "X1/4", "NTSC", "2CIF"}));
}

TEST(RecordRows, ValuesOutsideTheTablesShowNoText) {
    const RecordTexts texts = LoadRecordTexts(English);
    struct Case {
        uint8_t channel, audio;
        uint16_t type, quality;
        // The first case lies just past the end of each table, with channel 0 below the first; the
        // second takes channel 17, above the sixteenth, and the largest values the fields hold.
        uint8_t rate, standard, resolution;
    } cases[] = {{0, 2, 3, 5, 5, 2, 2}, {17, 255, 0xFFFF, 0xFFFF, 255, 255, 255}};
    for (const Case& c : cases) {
        RECORDINFO r = Record(1, c.channel);
        r.audio = c.audio;
        r.record_type = c.type;
        r.quality = c.quality;
        r.frame_rate = c.rate;
        r.video_standard = c.standard;
        r.resolution = c.resolution;
        const std::vector<std::string> row = RecordRowTexts(r, 6, kNames, texts);
        ASSERT_EQ(row.size(), size_t(kRecordColumns));
        // The row index counts from 0, the number shown from 1.
        EXPECT_EQ(row[0], "7");
        for (int col : {1, 5, 6, 7, 10, 11, 12}) EXPECT_EQ(row[size_t(col)], "") << "column " << col + 1;

        // The node gets values the player and the tables can take.
        const PLAYNODE n = MakePlayNode(r, texts);
        // Channels in a node count from 0, so 0 would mean the first channel and -1 has to mark
        // none.
        EXPECT_EQ(n.channel, -1);
        EXPECT_EQ(n.audio, 0);
        EXPECT_EQ(n.quality, 0);
        EXPECT_EQ(n.frame_rate, 0);
        EXPECT_EQ(n.video_standard, 0);
        EXPECT_EQ(n.resolution, 0);
        EXPECT_STREQ(n.type_text, "");
        EXPECT_STREQ(n.quality_text, "");
    }
}

TEST(PlayList, NodesComeFromTheChosenRecordsInOrder) {
    const RecordTexts texts = LoadRecordTexts(English);
    std::vector<RECORDINFO> records;
    for (uint32_t i = 0; i < 6; ++i) records.push_back(Record(0x40000 + i, uint8_t(1 + i % 4)));
    records[4].file_size = 0xFFFFFFF0u;
    int count = -1;
    // Index 9 lies past the six records and is skipped, so two nodes result. The count starts at
    // -1 to show that it is written.
    PLAYNODE* head = BuildPlayList(records, {1, 4, 9}, texts, &count);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(head->previous, nullptr);
    ASSERT_NE(head->next, nullptr);
    const PLAYNODE* second = head->next;
    EXPECT_EQ(second->previous, head);
    EXPECT_EQ(second->next, nullptr);

    EXPECT_EQ(head->file_tag, 0x40001u);
    // Record 1 has channel 2 and record 4 has channel 1, which become 1 and 0 in the nodes.
    EXPECT_EQ(head->channel, 1);
    EXPECT_EQ(second->file_tag, 0x40004u);
    // Unlike the text in the row, the node keeps a size above 2^31 unsigned.
    EXPECT_EQ(second->file_size, 0xFFFFFFF0u);
    EXPECT_EQ(second->channel, 0);
    // Channels 3 and 4 share a name; the node keeps the record's own channel.
    PLAYNODE* fourth = BuildPlayList(records, {3}, texts, nullptr);
    ASSERT_NE(fourth, nullptr);
    // Record 3 has channel 4, hence 3; a search by the name "Gate" would find 2.
    EXPECT_EQ(fourth->channel, 3);
    FreePlayList(fourth, 1);

    EXPECT_STREQ(head->type_text, "Alarm");
    EXPECT_STREQ(head->quality_text, "Better");
    EXPECT_STREQ(head->start_text, "2026-12-13 09:05:00");
    EXPECT_STREQ(head->end_text, "2026-12-13 09:05:03");
    EXPECT_EQ(head->hard_disk, 2u);
    EXPECT_EQ(head->audio, 1);
    EXPECT_EQ(head->quality, 3);
    EXPECT_EQ(head->frame_rate, 2);
    EXPECT_EQ(head->video_standard, 1);
    EXPECT_EQ(head->resolution, 1);
    EXPECT_EQ(head->played, 0);
    EXPECT_EQ(head->end_time - head->start_time, 3u);
    FreePlayList(head, count);
    // An empty choice gives no list and sets the count back to 0, so there is nothing to free.
    EXPECT_EQ(BuildPlayList(records, {}, texts, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// Times are seconds since the start of 2000: one day and one second make 86401. The year 2000 was
// a leap year, so 2001 begins after 366 days.
TEST(PlayList, TimesInThePlayersReckoning) {
    EXPECT_EQ(RecordLongTime(proto::DVRTIME{2000, 1, 1, 0, 0, 0}), 0u);
    EXPECT_EQ(RecordLongTime(proto::DVRTIME{2000, 1, 2, 0, 0, 1}), 86401u);
    EXPECT_EQ(RecordLongTime(proto::DVRTIME{2001, 1, 1, 0, 0, 0}), 366u * 86400u);
}

TEST(PlayList, FreeingStopsAtTheCount) {
    const RecordTexts texts = LoadRecordTexts(English);
    std::vector<RECORDINFO> records(3, Record(1, 1));
    int count = 0;
    PLAYNODE* head = BuildPlayList(records, {0, 1, 2}, texts, &count);
    ASSERT_EQ(count, 3);
    // The third node must be remembered before the link is cut, since nothing else leads to it
    // afterwards. The first two are then freed as a list of their own and the third by itself.
    PLAYNODE* third = head->next->next;
    head->next->next = nullptr;
    FreePlayList(head, 2);
    FreePlayList(third, 1);
}

}  // namespace
