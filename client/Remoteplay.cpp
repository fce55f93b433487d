#include "Remoteplay.h"

void StopPlayback(int) {}
