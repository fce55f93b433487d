// Fixed control ids of the frame view's start dialog, for outside drivers.
#pragma once

namespace frameids {

enum : int {
  // TStartFrameForm: CB_1..CB_16 are kChannelBox + 0..15
  kChannelGroup = 4200,
  kHost = 4201,
  kPassword = 4202,
  kOk = 4203,
  kCancel = 4204,
  kChannelBox = 4210,
};

}  // namespace frameids
