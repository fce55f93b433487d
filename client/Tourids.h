// Fixed control ids of the camera tour's dialogs and the alarm-linked
// recording settings, for outside drivers.
#pragma once

namespace tourids {

enum : int {
  // TFmCircleMonitorSet
  kDisabledTree = 4100,
  kEnabledTree = 4101,
  kMoveRight = 4102,     // ">"
  kMoveAllRight = 4103,  // ">>"
  kMoveLeft = 4104,      // "<"
  kMoveAllLeft = 4105,   // "<<"
  kTotal = 4106,
  kStay = 4107,
  kPictures = 4108,
  kSetOk = 4109,
  kSetCancel = 4110,
  // TFmSetCircleMonitorPwd
  kPasswordGrid = 4120,
  kPasswordStart = 4121,
  kPasswordCancel = 4122,
  // TAlarmSetForm: CB_1..CB_16 are kAlarmBox + 0..15
  kAlarmGroup = 4130,
  kAlarmOk = 4131,
  kAlarmCancel = 4132,
  kAlarmBox = 4140,
};

}  // namespace tourids
