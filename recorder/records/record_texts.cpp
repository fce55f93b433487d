/*
 * Holds the text tables for a record's coded fields and the handling of codes outside them. A code
 * is the index into its table, so the order of entries must stay and new ones belong at the end.
 * ListedRecord measures against these same tables, so a longer table also widens the codes it lets
 * through.
 */
#include "recorder/records/record_texts.h"

namespace korvex {
namespace {

const char* const kRecordTypes[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"};
const char* const kQualities[] = {"IDS_QUALITY_LOW", "IDS_QUALITY_NORMAL", "IDS_QUALITY_GOOD",
                                  "IDS_QUALITY_BETTER", "IDS_QUALITY_BEST"};
const char* const kAudio[] = {"IDS_AUDIO_NO", "IDS_AUDIO_YES"};
const char* const kOsdQualities[] = {"IDS_OSD_L1", "IDS_OSD_L2", "IDS_OSD_L3", "IDS_OSD_L4", "IDS_OSD_L5"};
// Unlike the id tables above, these and the next two hold the shown text itself; code 3 is X1/8, a
// divisor of 2^3.
const char* const kFrameRates[] = {"FULL", "X1/2", "X1/4", "X1/8", "X1/16"};
const char* const kStandards[] = {"PAL", "NTSC"};
const char* const kResolutions[] = {"D1", "2CIF"};

template <size_t N>
constexpr TextTable Table(const char* const (&items)[N]) {
    return TextTable{items, N};
}

template <class T>
T InSet(T value, const TextTable& table) {
    // A code past the table becomes 0: quality 5 turns into 0, while 4 stays.
    return value < table.size ? value : T(0);
}

}  // namespace

const TextTable kRecordTypeTextIds = Table(kRecordTypes);
const TextTable kQualityTextIds = Table(kQualities);
const TextTable kAudioTextIds = Table(kAudio);
const TextTable kOsdQualityTextIds = Table(kOsdQualities);
const TextTable kFrameRateTexts = Table(kFrameRates);
const TextTable kVideoStandardTexts = Table(kStandards);
const TextTable kResolutionTexts = Table(kResolutions);

int TextTable::IndexOf(const std::string& text) const {
    for (size_t i = 0; i < size; ++i)
        if (text == items[i]) return int(i);
    return -1;
}

int ChannelNameIndex(unsigned channel) {
    return channel >= 1 && channel <= unsigned(kSearchMaxChannels) ? int(channel - 1) : -1;
}

// Takes the record by value, so the caller's own keeps its raw codes, which MakePlayNode still
// needs for its texts.
RECORDINFO ListedRecord(RECORDINFO r) {
    r.audio = InSet(r.audio, kAudioTextIds);
    r.record_type = InSet(r.record_type, kRecordTypeTextIds);
    r.quality = InSet(r.quality, kQualityTextIds);
    r.frame_rate = InSet(r.frame_rate, kFrameRateTexts);
    r.video_standard = InSet(r.video_standard, kVideoStandardTexts);
    r.resolution = InSet(r.resolution, kResolutionTexts);
    return r;
}

}  // namespace korvex
