// Control ids of the network-backup dialog, fixed so that programs that
// drive the dialog from outside can find its controls.
#pragma once

namespace downids {
enum : int {
  kCondition = 1200,
  kDownload = 1201,
  kSelectDir = 1202,
  kProgressGroup = 1203,
  kTotalFile = 1204,
  kCurrentFile = 1205,
  kChannelSelect = 1206,
  kSearch = 1207,
  kFolderLabel = 1208,      // Label9
  kTotalRecorder = 1209,
  kFileNameLabel = 1210,    // Label10
  kBreakdown = 1211,
  kListView = 1212,
  kExit = 1213,
  kAllSelect = 1214,
  kDateBegin = 1215,
  kTimeBegin = 1216,
  kDateEnd = 1217,
  kTimeEnd = 1218,
  kEdtCardno = 1219,
  kCbxCardno = 1220,
};
}  // namespace downids
