// Control ids of the preset bar and the split keypad, fixed so that programs
// that drive them from outside find them.
#pragma once

namespace presetids {
enum : int {
  kStoreBtn = 1201,  // fcYunUpBtn
  kCallBtn = 1202,   // fcYunDownBtn
  kBeginCruiseBtn = 1203,
  kEndCruiseBtn = 1204,
  kPoint = 1205,
};
}  // namespace presetids

namespace splitids {
// Btn0 .. Btn9 are kDigit0 + n.
enum : int {
  kDigit0 = 1210,
  kDot = 1220,
  kFour = 1221,
  kNine = 1222,
  kReset = 1223,
  kSix = 1224,
  kThirteen = 1225,
  kEnter = 1226,
};
}  // namespace splitids
