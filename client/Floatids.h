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

// Full screen, sound, the preset bar's button and camera control.
enum : int {
  kFullScreenBtn = 1111,
  kMuteBtn = 1112,
  kLuminace1Btn = 1113,
  kLuminace2Btn = 1114,
  kImageBtn1 = 1115,
  kYunUpBtn = 1116,
  kYunDownBtn = 1117,
  kYunLeftBtn = 1118,
  kYunRightBtn = 1119,
  kZoom1Btn = 1120,
  kZoom2Btn = 1121,
  kLens1Btn = 1122,
  kLens2Btn = 1123,
};
}  // namespace floatids
