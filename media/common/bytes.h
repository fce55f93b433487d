// The byte-order helpers, under the names the media code has always used;
// they live in base/ so that the recorder's records use them too.
#pragma once
#include "base/bytes.h"

namespace media {

using base::GetI16LE;
using base::GetU16BE;
using base::GetU16LE;
using base::GetU32BE;
using base::GetU32LE;
using base::PutI16LE;
using base::PutU16BE;
using base::PutU16LE;
using base::PutU32BE;
using base::PutU32LE;

}  // namespace media
