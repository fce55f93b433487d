// The engine's socket operations are the engines' shared ones.
#pragma once
#include "media/common/sockio.h"

namespace ostrel {

using media::RecvExact;
using media::RecvSome;
using media::SendAll;
using media::SocketHandle;
using media::WaitReadable;

}  // namespace ostrel
