// The player panel's rules that need no window: its states and what each
// enables, speed and volume texts, positions, the card number of a stream
// file and the record's date texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/core/streamfileinfo.h"

namespace brenviker {

enum class PanelState { kEmpty, kPlaying, kPaused, kStopped, kEnded };

// One control's setting in a state: enabled, disabled or left as it is.
enum class Enable : int8_t { kOff = 0, kOn = 1, kKeep = -1 };

struct StateEnables {
    Enable play, pause, stop, jumps, camera, fullScreen, trackBar;
    // kOn for the sound buttons: as the volume and mute say at normal speed,
    // off at other speeds; for the speed labels: all but the current one.
    Enable sound, speeds, fileButtons;
    const char* playHint;      // null: unchanged
    const char* pauseHint;
    const char* playLampText;  // LMDSimpleLabel11's text id; null: unchanged
};
// The table of the panel's states (the recording flag turns Pause and the
// track bar off while Playing).
StateEnables EnablesOf(PanelState state, bool recording);

constexpr int kSpeedCount = 5;
// Speed index 0 normal, 1 double, 2 fourfold, 3 half, 4 quarter.
const char* SpeedTextId(int index);

constexpr int kVolumeMin = -10000;
constexpr int kVolumeMax = 0;
constexpr int kVolumeStep = 500;
constexpr int kVolumeStart = -3000;
// The hint of the volume buttons: "70%" for -3000.
std::string VolumeHint(int volume);

// "HH  :  MM  :  SS" from the control's 14-digit play time; empty when shorter.
std::string PlayTimeText(const std::string& playTimeS);
// The track bar's position 0..100 for a byte position; -1 when the length is 0.
int TrackPosition(int64_t pos, int64_t length);
// The byte position a click at x on a bar of that width asks for, and the bar's position.
int BarPositionAt(int x, int width);
int64_t PositionOfBar(int barPosition, int64_t length);
// The bar's position 0..max under x as its channel draws it: the thumb's
// centre travels from the channel's left end + half a thumb to its right end
// - half a thumb; points beyond either end give 0 or max.
int ChannelPositionAt(int x, int channelLeft, int channelRight, int thumbWidth, int max);
// A jump of 5 % of the file forward or back; back near the start is negative.
int64_t JumpTarget(int64_t pos, int64_t length, bool forward);

// The on-picture display mask from the four display choices.
int OsdMask(bool time, bool rate, bool name, bool channel);

// The card number at offset 180 of a stream file's 256-byte header: at most
// 20 bytes, ended at the first zero; "" when the file has no such header (a
// recorder's own file starts with its first frame) or cannot be read there.
std::string ReadCardNumber(const std::string& path);

// What a file tells of its recording besides its times: the name's fields
// when the name follows the recorders' pattern; otherwise only the channel
// its first frame carries, and nothing of its type or quality.
struct FileFacts {
    bool named = false;    // the record's name fields hold
    int channel = -1;      // channel index; -1 when neither name nor frames tell
    std::string card;      // the header's card number; "" without a header
};
FileFacts ReadFileFacts(const std::string& path);

// "2026-1-1  12:00:05": date parts without padding, time parts two digits.
std::string InfoDateTimeText(const quillon::InfoDate& d, const quillon::InfoTime& t);

// Quality 0..4 and record type 0..2 name ids; null outside.
const char* QualityNameId(int quality);
const char* RecordTypeNameId(int type);
// Their built-in texts (the section replaces them).
const char* QualityBuiltIn(int quality);
const char* RecordTypeBuiltIn(int type);

// The lower panel's file row: channel, start, end, record type, quality and
// speed, left to right, each under its name in the header above the row.
constexpr int kRowFields = 6;

// Where each field of a row starts. Each field has the room it needs (the
// width of the widest text it can show); what is left between left and
// right is shared evenly among the gaps between the fields, and no gap is
// narrower than minGap. fits is false when the rooms with the least gaps
// need more than left to right: the fields then keep the least gap and the
// last runs past right.
struct RowPlaces {
    std::vector<int> starts;
    bool fits = true;
};
RowPlaces PlaceRow(const std::vector<int>& rooms, int left, int right, int minGap);

// The names of a row's header: its words parted by two or more blanks (a
// single blank stays inside a name).
std::vector<std::string> HeaderNames(const std::string& header);

// The header as one text whose names start over the row's fields when the
// text starts at starts[0]: blanks follow each name until the text is as
// wide as the next start lies from the first, so a name starts at its field
// or less than a blank past it, never before it, and at least one blank
// parts two names. widthOf gives a text's width in the header's font. With
// fewer starts than names the names are joined by two blanks.
std::string AlignedHeader(const std::vector<std::string>& names, const std::vector<int>& starts,
                          const std::function<int(const std::string&)>& widthOf);

}  // namespace brenviker
