/*
 * Turns search records into the texts of list rows and into the linked list of files for remote
 * playback. LoadRecordTexts comes first: its tables are indexed by the record's codes and passed
 * to RecordRowTexts and BuildPlayList. BuildPlayList fills each node through MakePlayNode and
 * allocates it with new, so whoever holds the list must release it, as FreePlayList does.
 */
#include "recorder/records/playnode.h"

#include <cstdio>
#include <cstring>

#include "base/longtime.h"
#include "recorder/records/record_texts.h"

namespace korvex {
namespace {

std::vector<std::string> Fetch(const TextTable& ids, const std::function<std::string(const char*)>& text) {
    std::vector<std::string> out;
    // Texts stay in id order with none left out, even empty ones, since a record's code is later
    // the index into the result.
    for (size_t i = 0; i < ids.size; ++i) out.push_back(text(ids.items[i]));
    return out;
}

std::string At(const std::vector<std::string>& table, unsigned value) {
    return value < table.size() ? table[value] : std::string();
}

std::string At(const TextTable& table, unsigned value) {
    const char* t = table.At(value);
    return t ? t : "";
}

template <size_t N>
void CopyText(char (&dst)[N], const std::string& src) {
    // With the last byte left zero, longer text is cut but still terminated: type_text keeps at
    // most 15 bytes.
    std::memset(dst, 0, N);
    std::strncpy(dst, src.c_str(), N - 1);
}

}  // namespace

RecordTexts LoadRecordTexts(const std::function<std::string(const char* id)>& text) {
    RecordTexts t;
    t.type = Fetch(kRecordTypeTextIds, text);
    t.quality = Fetch(kQualityTextIds, text);
    t.audio = Fetch(kAudioTextIds, text);
    return t;
}

std::string RecordTimeText(const proto::DVRTIME& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

std::string SignedDecimalText(uint32_t v) {
    char buf[16];
    // Values from 0x80000000 up come out negative: 0xFFFFFFFF gives -1.
    std::snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
    return buf;
}

std::vector<std::string> RecordRowTexts(const RECORDINFO& r, int row, const std::string* channelNames,
                                        const RecordTexts& texts) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X", static_cast<unsigned>(r.file_tag));
    // Channel 1 reads channelNames[0] and channel 16 reads channelNames[15], so the array must
    // reach that far; a number outside gives -1 and an empty cell.
    const int channel = ChannelNameIndex(r.channel);
    return {
        std::to_string(row + 1),
        channel >= 0 ? channelNames[channel] : std::string(),
        SignedDecimalText(r.hard_disk),
        RecordTimeText(r.start),
        RecordTimeText(r.end),
        At(texts.audio, r.audio),
        At(texts.type, r.record_type),
        At(texts.quality, r.quality),
        SignedDecimalText(r.file_size),
        tag,
        At(kFrameRateTexts, r.frame_rate),
        At(kVideoStandardTexts, r.video_standard),
        At(kResolutionTexts, r.resolution),
    };
}

uint32_t RecordLongTime(const proto::DVRTIME& t) {
    const base::LOCAL_DATE d{t.year, t.month, t.day};
    const base::LOCAL_TIME c{t.hour, t.minute, t.second};
    return base::TimeToLong(d, c);
}

PLAYNODE MakePlayNode(const RECORDINFO& record, const RecordTexts& texts) {
    const RECORDINFO r = ListedRecord(record);
    PLAYNODE n;
    n.file_size = r.file_size;
    n.file_tag = r.file_tag;
    // Texts come from the raw record and numbers from the listed one: a quality of 9 leaves
    // quality_text empty but stores quality 0.
    CopyText(n.type_text, At(texts.type, record.record_type));
    CopyText(n.quality_text, At(texts.quality, record.quality));
    CopyText(n.start_text, RecordTimeText(r.start));
    CopyText(n.end_text, RecordTimeText(r.end));
    n.hard_disk = r.hard_disk;
    n.channel = ChannelNameIndex(r.channel);
    n.audio = r.audio;
    n.quality = r.quality;
    n.start_time = RecordLongTime(r.start);
    n.end_time = RecordLongTime(r.end);
    n.frame_rate = r.frame_rate;
    n.video_standard = r.video_standard;
    n.resolution = r.resolution;
    return n;
}

PLAYNODE* BuildPlayList(const std::vector<RECORDINFO>& records, const std::vector<int>& chosen,
                        const RecordTexts& texts, int* count) {
    PLAYNODE* head = nullptr;
    PLAYNODE* last = nullptr;
    int n = 0;
    for (int i : chosen) {
        // With three records, chosen 2, 9, 0 gives nodes for 2 and 0 and a count of 2; an index
        // chosen twice gets two nodes.
        if (i < 0 || size_t(i) >= records.size()) continue;
        auto* node = new PLAYNODE(MakePlayNode(records[size_t(i)], texts));
        node->previous = last;
        if (last)
            last->next = node;
        else
            head = node;
        last = node;
        ++n;
    }
    if (count) *count = n;
    return head;
}

// Stops at count or at the end of the list, whichever comes first, so pass the count from
// BuildPlayList to release every node.
void FreePlayList(PLAYNODE* head, int count) {
    for (int i = 0; head && i < count; ++i) {
        // The link must be read before the delete, which ends the node's life.
        PLAYNODE* next = head->next;
        delete head;
        head = next;
    }
}

}  // namespace korvex
