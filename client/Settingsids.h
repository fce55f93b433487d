// Control ids of Korvex's own settings dialogs, fixed so that programs that
// drive them from outside find them.
#pragma once

namespace settingsids {
enum : int {
  // disconnect time
  kRB1 = 3101,
  kRB2 = 3102,
  kRB3 = 3103,
  kRB4 = 3104,
  kAutoReconnect = 3105,
  kDisconnectOk = 3106,
  kDisconnectCancel = 3107,
  // overlay
  kHostTime = 3111,
  kBitRate = 3112,
  kHostName = 3113,
  kChannelInfo = 3114,
  kOsdOk = 3115,
  kOsdCancel = 3116,
  // video standard
  kPal = 3121,
  kNtsc = 3122,
  kFormatOk = 3123,
  kFormatCancel = 3124,
  // version
  kVersionInfo = 3131,
  kReturn = 3132,
};
}  // namespace settingsids
