// The platform headers, in the one order that lets programs add sockets.
#pragma once
#include "base/win.h"
