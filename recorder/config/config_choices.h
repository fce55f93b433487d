// Choice fields of the configuration records hold the index of an item of a
// fixed list. A value from the recorder outside its list selects nothing, and
// a store with nothing selected writes the value back as it was loaded.
#pragma once
#include <cstddef>

namespace korvex {

// Item counts of the choice lists.
constexpr int kYesNoItems = 2;
constexpr int kQualityItems = 5;        // bad/low .. best
constexpr int kFrameRateItems = 5;      // full .. sixteenth
constexpr int kFrameModeItems = 2;      // fixed, variable
constexpr int kCoverTypeItems = 2;      // automatic, manual
constexpr int kVideoStandardItems = 2;  // PAL, NTSC
constexpr int kScreenDisplayItems = 4;
constexpr int kVgaResolutionItems = 2;
constexpr int kVideoSwitchItems = 4;    // outputs 01..04
constexpr int kLanguageItems = 7;
constexpr int kContactTypeItems = 2;    // normally open, normally closed
constexpr int kTransportItems = 3;      // TCP, UDP, multicast
constexpr int kLinkSpeedItems = 5;
constexpr int kBaudRateItems = 5;       // 1200 .. 19200
constexpr int kNoiseItems = 3;
constexpr int kCameraProtocolItems = 15;
constexpr int kOutputPortItems = 5;     // none, ports 1..4
constexpr int kAlarmOutputItems = 5;    // "0".."4"
constexpr int kParityItems = 3;
constexpr int kPtzSpeedItems = 3;

// The item that shows `value`, or -1 when the list has none for it.
inline int ChoiceIndex(unsigned value, int items) {
    return items > 0 && value < unsigned(items) ? int(value) : -1;
}
// The value a store writes: the selected item, or the loaded value when the
// choice has no selection (or a selection past its list).
inline unsigned StoredChoice(int selected, int items, unsigned loaded) {
    return selected >= 0 && selected < items ? unsigned(selected) : loaded;
}

}  // namespace korvex
