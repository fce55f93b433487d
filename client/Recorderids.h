// Control ids of the dialogs that read the recorder's information and logs
// and set its switches and manual recording; the tests find the controls by them.
#pragma once

namespace recorderids {

enum : int {
  // information
  kInfoText = 3001,
  kInfoGroup = 3002,
  kInfoReturn = 3003,
  // logs: page control, then per page (run log first) the grid and the count
  kLogPages = 3010,
  kLogReturn = 3011,
  kRunLogGrid = 3012,
  kRunLogCount = 3013,
  kAlarmLogGrid = 3014,
  kAlarmLogCount = 3015,
  // switches: label k and box k (k = 1..4) at base + k
  kSwitchLabelBase = 3020,
  kSwitchBoxBase = 3030,
  kSwitchGroup = 3040,
  // remote record: box k (k = 1..16) at base + k
  kRecordBoxBase = 3050,
  kRecordStart = 3070,
  kRecordClose = 3071,
  kRecordGroup = 3072,
};

}  // namespace recorderids
