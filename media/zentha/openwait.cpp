#include "media/zentha/openwait.h"

#include "base/seam.h"

namespace zentha {

uint32_t OpenWaitMs(const char* seam) { return uint32_t(base::SeamValueFrom(seam, kOpenWaitMs)); }

}  // namespace zentha
