// The rows of a record search's result list and the remote playback list
// built from chosen results. Both are made from the RECORDINFO records of the
// reply: a value outside its table shows no text and never indexes a table.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recorder/records/search.h"

namespace korvex {

// One recorded file of a window's remote playback list; the window's
// playback owns the nodes once the list is handed over.
struct PLAYNODE {
    uint32_t file_size = 0;
    uint32_t file_tag = 0;
    char type_text[16] = {};
    char quality_text[16] = {};
    char start_text[32] = {};
    char end_text[32] = {};
    uint32_t hard_disk = 0;
    int32_t channel = 0;         // channel index 0..15, -1 for a channel number outside 1..16
    int32_t audio = 0;
    int32_t quality = 0;         // quality code 0..4
    uint32_t start_time = 0;     // LONG_TIME
    uint32_t end_time = 0;       // LONG_TIME
    uint8_t played = 0;
    int32_t frame_rate = 0;      // 0..4
    int32_t video_standard = 0;  // 0 PAL, 1 NTSC
    int32_t resolution = 0;      // 0 D1, 1 2CIF
    PLAYNODE* previous = nullptr;
    PLAYNODE* next = nullptr;
};

// The string-table texts of the enumerated cells, fetched once per list.
struct RecordTexts {
    std::vector<std::string> type;      // by recording type 0..2
    std::vector<std::string> quality;   // by quality 0..4
    std::vector<std::string> audio;     // by audio flag 0..1
};
RecordTexts LoadRecordTexts(const std::function<std::string(const char* id)>& text);

constexpr int kRecordColumns = 13;

// "%d-%02d-%02d %02d:%02d:%02d".
std::string RecordTimeText(const proto::DVRTIME& t);
// The 32 bits as a signed decimal number, as the list shows sizes and disks.
std::string SignedDecimalText(uint32_t v);
// The 13 cell texts of the record listed at `row` (from 0): number, channel
// name, disk, start, end, audio, type, quality, size, tag, frame rate,
// standard, resolution.
std::vector<std::string> RecordRowTexts(const RECORDINFO& r, int row, const std::string* channelNames,
                                        const RecordTexts& texts);

// LONG_TIME of a recorder time (seconds since 2000-01-01, the player's reckoning).
uint32_t RecordLongTime(const proto::DVRTIME& t);
PLAYNODE MakePlayNode(const RECORDINFO& r, const RecordTexts& texts);
// A doubly linked list of one node per chosen record, in the order of `chosen`
// (indices into `records`; indices outside are skipped). Null when none.
PLAYNODE* BuildPlayList(const std::vector<RECORDINFO>& records, const std::vector<int>& chosen,
                        const RecordTexts& texts, int* count);
// Releases the nodes from head along the next links, at most `count` of them.
void FreePlayList(PLAYNODE* head, int count);

}  // namespace korvex
