// The recorder's LONG_TIME, under the names the media code has always used;
// it lives in base/ so that the recorder's records use it too.
#pragma once
#include "base/longtime.h"

namespace media {

using base::LOCAL_DATE;
using base::LOCAL_TIME;
using base::LongToTime;
using base::TimeToLong;

}  // namespace media
