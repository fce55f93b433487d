// Fixed control ids of Brenviker's forms, for outside drivers.
#pragma once

namespace viewerids {
// Panel.
constexpr int kPlay = 1101, kPause = 1102, kStop = 1103, kNext = 1104, kFF = 1105, kRecord = 1106, kCamera = 1107;
constexpr int kFormerFile = 1110, kNextFile = 1111, kMinimise = 1112, kClose = 1113;
// Five consecutive ids for the five speed labels, in the order in which TPanelForm declares them.
constexpr int kSpeed1 = 1120, kSpeed2 = 1121, kSpeed4 = 1122, kSpeed12 = 1123, kSpeed14 = 1124;
constexpr int kTrackBar = 1130, kSound = 1131, kSoundAdd = 1132, kSoundLow = 1133;
constexpr int kOpenFile = 1140, kSetting = 1141, kFullScreen = 1142, kHelp = 1143;
constexpr int kPlayLamp = 1150, kRecordLamp = 1151, kPlayLampLabel = 1152, kRecordLampLabel = 1153;
constexpr int kFileNumber = 1154, kSecond = 1155;
// The six values of the file row, numbered in the order of their labels in TPanelForm.
constexpr int kNoLabel = 1160, kStartTime = 1161, kEndTime = 1162, kRecordType = 1163, kQuality = 1164,
              kPlaySpeed = 1165;
// Settings dialog.
constexpr int kSnapshotFolder = 1201, kSnapshotBrowse = 1202, kClipFolder = 1203, kClipBrowse = 1204;
// The dialog's ids run from 1201 to 1213 without a gap, so a new control takes its number after
// kCancel.
constexpr int kJpeg = 1205, kBmp = 1206, kOsdTime = 1207, kOsdRate = 1208, kOsdName = 1209, kOsdInfo = 1210;
// Escape reaches the Cancel button through SetCancel in TSettingForm, not through this number.
constexpr int kApply = 1211, kConfirm = 1212, kCancel = 1213;
// About box.
constexpr int kAboutName = 1301, kAboutRights = 1302;
}  // namespace viewerids
