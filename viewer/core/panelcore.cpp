/*
 * Holds the panel's rules apart from its controls: which buttons a state enables, which texts it
 * names, how positions map to the track bar, what a stream file tells about itself and where the
 * file row's values stand. Results depend on the arguments alone, except in the two functions that
 * read a file. For the row, HeaderNames splits the header into names, PlaceRow finds the starts of
 * the values, and AlignedHeader joins the names again over those starts.
 */
#include "viewer/core/panelcore.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "media/common/frame.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"

namespace brenviker {

// Each row fills StateEnables by position, so its entries must follow the order of that struct's
// fields. kKeep leaves a control as the previous state left it. The recording flag matters only
// while playing, where it turns two entries off.
StateEnables EnablesOf(PanelState state, bool recording) {
    const Enable K = Enable::kKeep, O = Enable::kOff, I = Enable::kOn;
    const Enable whileNotRecording = recording ? O : I;
    switch (state) {
        case PanelState::kEmpty:
            return {O, O, O, O, O, O, O, O, O, O, nullptr, nullptr, "ID_PANEL_PLAYS"};
        case PanelState::kPlaying:
            return {O, whileNotRecording, I, I, I, I, whileNotRecording, I, I, K, nullptr, "IDD_CONTROL_PAUSE",
                    "IDD_CONTROL_PLAY"};
        case PanelState::kPaused:
            return {I, I, K, O, O, K, K, O, O, K, "IDD_CONTROL_STEP", "IDD_CONTROL_PLAY", "IDD_CONTROL_PAUSE"};
        case PanelState::kStopped:
            return {I, O, O, O, O, O, O, O, O, O, "IDD_CONTROL_PLAY", nullptr, "IDD_CONTROL_PLAY"};
        case PanelState::kEnded:
            return {O, K, O, K, K, K, K, K, K, K, nullptr, nullptr, nullptr};
    }
    // Reached only by a value outside the enumeration, which then changes no control.
    return {K, K, K, K, K, K, K, K, K, K, nullptr, nullptr, nullptr};
}

const char* SpeedTextId(int index) {
    static const char* const ids[kSpeedCount] = {"IDS_SPEED_NORMAL", "IDS_SPEED_TWICE", "IDS_SPEED_FOUR",
                                                 "IDS_SPEED_HALF", "IDS_SPEED_THALF"};
    return index >= 0 && index < kSpeedCount ? ids[index] : ids[0];
}

// Maps -10000 to 0% and 0 to 100%; -2500 gives 7500 / 100, so 75%.
std::string VolumeHint(int volume) { return std::to_string((volume + 10000) / 100) + "%"; }

std::string PlayTimeText(const std::string& t) {
    // Expects fourteen digits, date first: 20240131093015 gives 09, 30 and 15. Anything shorter
    // gives an empty text, since substr would throw on a start past the end.
    if (t.size() < 14) return std::string();
    return t.substr(8, 2) + "  :  " + t.substr(10, 2) + "  :  " + t.substr(12, 2);
}

int TrackPosition(int64_t pos, int64_t length) {
    // -1 marks an unknown length and stays distinct from 0, the start of the file.
    if (length <= 0) return -1;
    return static_cast<int>(pos * 100 / length);
}

int BarPositionAt(int x, int width) {
    if (width <= 0) return 0;
    return static_cast<int>(static_cast<double>(x) / width * 100);
}

// Multiplies in 64 bits before dividing, which keeps the precision: bar 25 of length 1010 gives
// 252.
int64_t PositionOfBar(int barPosition, int64_t length) { return int64_t(barPosition) * length / 100; }

int ChannelPositionAt(int x, int channelLeft, int channelRight, int thumbWidth, int max) {
    const int half = thumbWidth / 2;
    // The thumb's centre cannot reach the channel's ends, so half a thumb is taken off each side.
    // A channel from 10 to 211 with a thumb of 10 leaves a travel of 190.
    const int travel = channelRight - channelLeft - 2 * half - 1;
    if (travel <= 0 || max <= 0) return 0;
    const int from = x - channelLeft - half;
    if (from <= 0) return 0;
    if (from >= travel) return max;
    // Adding half the travel rounds to the nearest position. With that channel and max 100, x 110
    // lies 95 along: (9500 + 95) / 190 gives 50.
    return static_cast<int>((int64_t(from) * max + travel / 2) / travel);
}

int64_t JumpTarget(int64_t pos, int64_t length, bool forward) {
    // A twentieth of the length, in whole numbers: 0.05 in floating point
    // lands a hair under the step on x87 and loses a millisecond.
    return (pos * 20 + (forward ? length : -length)) / 20;
}

int OsdMask(bool time, bool rate, bool name, bool channel) {
    return (time ? 1 : 0) | (rate ? 2 : 0) | (name ? 4 : 0) | (channel ? 8 : 0);
}

std::string ReadCardNumber(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    uint8_t header[korvex::kStreamFileHeaderSize];
    in.read(reinterpret_cast<char*>(header), sizeof header);
    korvex::STREAMFILEHEADER h;
    // The decoder is told how many bytes really arrived, because a short file leaves the rest of
    // the buffer unset.
    if (!korvex::DecodeStreamFileHeader(header, size_t(in.gcount()), &h)) return std::string();
    return h.card_number;
}

FileFacts ReadFileFacts(const std::string& path) {
    FileFacts facts;
    korvex::StreamFileInfo named;
    facts.named = korvex::ParseStreamFileName(path, &named);
    // Names count channels from one, the facts from zero.
    if (facts.named) facts.channel = named.channel_number - 1;
    facts.card = ReadCardNumber(path);
    // A name that parses settles the channel, so the search through the frames is skipped.
    if (facts.named) return facts;
    // The first frame lies within the first 64 KiB of any stream file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return facts;
    std::vector<char> bytes(65536);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    const size_t got = size_t(in.gcount());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // A frame may begin at any offset, so each byte is tried while a whole header still fits. The
    // first that decodes gives the channel; if none does, the default stays.
    for (size_t at = 0; at + media::kFrameHeaderSize <= got; ++at) {
        media::FRAME_HEADER frame;
        if (media::DecodeFrameHeader(p + at, got - at, &frame)) {
            facts.channel = frame.channel;
            break;
        }
    }
    return facts;
}

std::string InfoDateTimeText(const quillon::InfoDate& d, const quillon::InfoTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%u-%u-%u  %02u:%02u:%02u", unsigned(d.year), unsigned(d.month),
                  unsigned(d.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

const char* QualityNameId(int quality) {
    static const char* const ids[] = {"IDS_QUALITY_LOW", "IDS_QUALITY_NORMAL", "IDS_QUALITY_GOOD",
                                      "IDS_QUALITY_BETTER", "IDS_QUALITY_BEST"};
    return quality >= 0 && quality < 5 ? ids[quality] : nullptr;
}

const char* RecordTypeNameId(int type) {
    static const char* const ids[] = {"IDS_TYPE_HAND", "IDS_TYPE_ALARM", "IDS_TYPE_TIME"};
    return type >= 0 && type < 3 ? ids[type] : nullptr;
}

// GBK texts of the design: poor, normal, good, better, best; manual, alarm, timed.
const char* QualityBuiltIn(int quality) {
    static const char* const texts[] = {"\xB2\xEE  ", "\xC6\xD5\xCD\xA8", "\xBA\xC3  ", "\xBD\xCF\xBA\xC3",
                                        "\xD7\xEE\xBA\xC3"};
    // An unknown quality gives an empty text that can be shown as it is, whereas QualityNameId
    // returns null.
    return quality >= 0 && quality < 5 ? texts[quality] : "";
}

const char* RecordTypeBuiltIn(int type) {
    static const char* const texts[] = {"\xCA\xD6\xB6\xAF\xC2\xBC\xCF\xF1", "\xB8\xE6\xBE\xAF\xC2\xBC\xCF\xF1",
                                        "\xB6\xA8\xCA\xB1\xC2\xBC\xCF\xF1"};
    return type >= 0 && type < 3 ? texts[type] : "";
}

RowPlaces PlaceRow(const std::vector<int>& rooms, int left, int right, int minGap) {
    RowPlaces places;
    const int count = static_cast<int>(rooms.size());
    if (count == 0) return places;
    int64_t need = 0;
    for (int room : rooms) need += room;
    const int gaps = count - 1;
    const int64_t spare = int64_t(right) - left - need;
    int gap = minGap, extra = 0;
    // A single value has no gaps, and this test then avoids a division by zero. Rooms 50, 30 and
    // 20 between 0 and 131 leave 31 spare: gap 15, extra 1, starts 0, 66 and 111.
    if (gaps > 0 && spare >= int64_t(minGap) * gaps) {
        gap = static_cast<int>(spare / gaps);
        extra = static_cast<int>(spare % gaps);
    }
    // When the row is too narrow the values still get minGap and run past the right edge; fits
    // tells the caller.
    places.fits = spare >= int64_t(minGap) * gaps;
    int x = left;
    for (int i = 0; i < count; ++i) {
        places.starts.push_back(x);
        // The odd pixels of the share go to the first gaps.
        x += rooms[static_cast<size_t>(i)] + gap + (i < extra ? 1 : 0);
    }
    return places;
}

std::vector<std::string> HeaderNames(const std::string& header) {
    std::vector<std::string> names;
    size_t at = header.find_first_not_of(' ');
    while (at != std::string::npos) {
        // Two blanks end a name and a single one belongs to it, so "No  Start time" gives two
        // names.
        size_t end = header.find("  ", at);
        if (end == std::string::npos) end = header.size();
        // A trailing single blank is no part of the name.
        size_t last = header.find_last_not_of(' ', end - 1);
        names.push_back(header.substr(at, last - at + 1));
        at = end < header.size() ? header.find_first_not_of(' ', end) : std::string::npos;
    }
    return names;
}

std::string AlignedHeader(const std::vector<std::string>& names, const std::vector<int>& starts,
                          const std::function<int(const std::string&)>& widthOf) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (starts.size() < names.size()) {
                text += "  ";
            } else {
                // At least one blank goes in even when the text already reaches the next start, so
                // names never touch. With blanks of 4 pixels, a text of 22 and a start at 30, two
                // are added.
                do {
                    text += ' ';
                } while (widthOf(text) < starts[i] - starts[0]);
            }
        }
        text += names[i];
    }
    return text;
}

}  // namespace brenviker
