// Texts that the record lists show for the enumerated fields of a RECORDINFO:
// string-table ids and fixed texts, indexed by the field's value. A value from
// the recorder is always looked up through At(), which has no text for a value
// past the table.
#pragma once
#include <cstddef>
#include <string>

#include "recorder/records/search.h"

namespace korvex {

struct TextTable {
    const char* const* items;
    size_t size;
    // The text of `value`, or nullptr when the table has none.
    const char* At(unsigned value) const { return value < size ? items[value] : nullptr; }
    // The value whose text equals `text` exactly (the first one), or -1.
    int IndexOf(const std::string& text) const;
};

extern const TextTable kRecordTypeTextIds;   // "IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"
extern const TextTable kQualityTextIds;      // "IDS_QUALITY_LOW" .. "IDS_QUALITY_BEST"
extern const TextTable kAudioTextIds;        // "IDS_AUDIO_NO", "IDS_AUDIO_YES"
extern const TextTable kOsdQualityTextIds;   // "IDS_OSD_L1" .. "IDS_OSD_L5"
extern const TextTable kFrameRateTexts;      // "FULL", "X1/2", "X1/4", "X1/8", "X1/16"
extern const TextTable kVideoStandardTexts;  // "PAL", "NTSC"
extern const TextTable kResolutionTexts;     // "D1", "2CIF"

// Index into a table of the 16 channel names for a channel number 1..16, or
// -1 for any other number.
int ChannelNameIndex(unsigned channel);

// The record as the lists show and use it: audio, recording type, quality,
// frame-rate code, video standard and resolution outside their sets become 0.
RECORDINFO ListedRecord(RECORDINFO r);

}  // namespace korvex
