// Control ids of the main window's controls, fixed so that programs that
// drive the window from outside can find them.
#pragma once

namespace mainids {
enum : int {
  kVideoPanel = 1000,
  kTitleImage = 1001,
  kSingleBtn = 1010,
  kSplit4Btn = 1011,
  kSplit6Btn = 1012,
  kSplit9Btn = 1013,
  kChannelBtn1 = 1020,   // .. 1028
  kLightBtn1 = 1030,     // .. 1038
  kRemoteConnectBtn = 1040,
  kRemoteConfigBtn = 1041,
  kRemoteTalkBtn = 1042,
  kRemotePlayBtn = 1043,
  kRemoteUpdateBtn = 1044,
  kRemoteResetBtn = 1045,
  kLocalConfigBtn = 1046,
  kBrenvikBtn = 1047,
  kKestrumBtn = 1048,
  kNetBackupBtn = 1049,
  kMapConnectBtn = 1050,
  kCircleMonitorBtn = 1051,
  kPowerBtn = 1052,
  kTimeLabel = 1060,
  kDateLabel = 1061,
  kWeekLabel = 1062,
  kHostLable = 1063,
  kStatusPanel = 1070,
  kAlarmInfo = 1071,
  kChannelInfo = 1072,
  kDiskInfo = 1073,
  kRunInfo = 1074,
  kUserInfo = 1075,
  kDiskUsedLabel = 1076,
  kDiskBar = 1077,
  kChannelStatusLV = 1078,
  kUserMessageLV = 1079,
  // status reports
  kRemoteAlarmLV = 1080,
  kRemoteLogLV = 1081,
  kDiskUsedPercent = 1082,
  kDiskContainLabel = 1083,
};
}  // namespace mainids
