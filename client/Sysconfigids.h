// Control ids of the system configuration and privacy mask dialogs, fixed so
// that programs that drive the dialogs from outside can find them.
#pragma once

namespace sysconfigids {
enum : int {
  kPageControl = 2000,
  kApply = 2001,
  kReturn = 2002,
  // System
  kSystemId = 2010,
  kDate = 2011,
  kTime = 2012,
  kAutoLockTime = 2013,
  kSwitchTime = 2014,
  kVideoFormat = 2015,
  kIFrameInterval = 2016,
  // Camera
  kVideoChannel = 2030,
  kVideoEnabled = 2031,
  kMaskActive = 2032,
  kChannelName = 2033,
  kNoise = 2034,
  kDaysKept = 2035,
  kMaskButton = 2036,
  kCameraApplyAll = 2037,
  // Audio: kAudio1 .. kAudio1 + 15
  kAudio1 = 2040,
  // Net
  kHostIP = 2060,
  kNetMask = 2061,
  kGateway = 2062,
  kServerPort = 2063,
  kNetProtocol = 2064,
  kAlarmCentreIP = 2065,
  kAlarmCentreOff = 2066,
  kAlarmCentrePort = 2067,
  kLinkSpeed = 2068,
  // Passwords
  kViewer = 2070,
  kViewerConfirm = 2071,
  kOperator = 2072,
  kOperatorConfirm = 2073,
  kAdministrator = 2074,
  kAdministratorConfirm = 2075,
  // Adjust
  kAdjustChannel = 2080,
  kContrast = 2081,
  kBrightness = 2082,
  kColour = 2083,
  kSaturation = 2084,
  // User right
  kRightChannel = 2090,
  kRightLiveOperator = 2091,
  kRightPlaybackOperator = 2092,
  kRightLiveViewer = 2093,
  kRightPlaybackViewer = 2094,
  kRightApplyAll = 2095,
  // Serial port
  kBaudRate = 2100,
  // Extend
  kUserCount = 2110,
  kAlarmOutput = 2111,
  kOcclusion = 2112,
  kOcclusionSensitivity = 2113,
  kDiskError = 2114,
  // PTZ settings
  kPtzChannel = 2120,
  kPtzEnable = 2121,
  kPtzBaudRate = 2122,
  kPtzParity = 2123,
  kPtzProtocol = 2124,
  kPtzAddress = 2125,
  kPtzSpeed = 2126,
  kPtzVReverse = 2127,
  kPtzHReverse = 2128,
  kPtzContinue = 2129,
  kPtzApplyAll = 2130,
  // Privacy mask dialog
  kMaskStartX = 2200,
  kMaskStartY = 2201,
  kMaskWidth = 2202,
  kMaskHeight = 2203,
  kMaskOK = 2204,
  kMaskCancel = 2205,
};
}  // namespace sysconfigids
