#include "media/zentha/openwait.h"

#include "recorder/net/netwait.h"

namespace zentha {

uint32_t OpenWaitMs(const char* seam) { return seam ? uint32_t(RecorderWaitMsFrom(seam)) : kOpenWaitMs; }

}  // namespace zentha
