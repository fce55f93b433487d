// Control ids of the recording configuration dialog, the motion area editor
// and the record-channel dialog; the tests find the controls by them.
#pragma once

namespace recconfigids {

enum : int {
  // frame
  kPages = 3400,
  kApply = 3401,
  kReturn = 3402,
  kApplyAll = 3403,
  // timer page: channel and lists, then day d (0 Sunday .. 7 every day),
  // period k (0, 1) at base + 2d + k
  kTimerChannel = 3410,
  kTimerQuality = 3411,
  kTimerFrameRate = 3412,
  kTimerFrameMode = 3413,
  kTimerStartBase = 3420,
  kTimerEndBase = 3440,
  kTimerSwitchBase = 3460,
  // alarm input page; period k at base + k
  kAlarmInput = 3480,
  kAlarmType = 3481,
  kAlarmOutput = 3482,
  kAlarmTime = 3483,
  kAlarmRecordTime = 3484,
  kAlarmPtz = 3485,
  kAlarmQuality = 3486,
  kAlarmFrameRate = 3487,
  kAlarmFrameMode = 3488,
  kAlarmChannels = 3489,
  kAlarmStartBase = 3490,
  kAlarmEndBase = 3492,
  kAlarmSwitchBase = 3494,
  // motion page; period k at base + k
  kMotionChannel = 3500,
  kMotionOutput = 3501,
  kMotionTime = 3502,
  kMotionRecordTime = 3503,
  kMotionPtz = 3504,
  kMotionSensitivity = 3505,
  kMotionQuality = 3506,
  kMotionFrameRate = 3507,
  kMotionFrameMode = 3508,
  kMotionArea = 3509,
  kMotionStartBase = 3510,
  kMotionEndBase = 3512,
  kMotionSwitchBase = 3514,
  // segment page
  kSegment = 3520,
  // motion area editor
  kAreaGrid = 3530,
  kAreaOK = 3531,
  kAreaCancel = 3532,
  // record channels: box n (1..16) at base + n
  kRecChannelBoxBase = 3540,
  kRecChannelOK = 3560,
  kRecChannelCancel = 3561,
};

}  // namespace recconfigids
