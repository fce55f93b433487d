// Control ids of the firmware upgrade and package upload dialogs.
#pragma once

namespace upgradeids {

enum : int {
  kFileBar = 3101,
  kRecorderBar = 3102,
  kFileSize = 3103,
  kFileName = 3104,
  kFileDate = 3105,
  kChoose = 3106,
  kUpgrade = 3107,
};

}  // namespace upgradeids
