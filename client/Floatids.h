// Control ids of the floating bar, fixed so that programs that drive it
// from outside find them.
#pragma once

namespace floatids {
enum : int {
  kPlayBtn = 1101,
  kPauseBtn = 1102,
  kStopBtn = 1103,
  kPreviewBtn = 1104,
  kSpeedBtn = 1105,
  kNextBtn = 1106,
  kCloseBtn = 1107,
  kSnapBtn = 1108,
  kTrackBar = 1109,
  kRecordBtn = 1110,
};
}  // namespace floatids
