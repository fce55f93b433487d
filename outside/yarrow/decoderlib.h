// The `decoder` library, loaded from the application's folder on first use
// and kept for the life of the process.
#pragma once

#include "media/common/decoder_api.h"

namespace yarrow {

// DecoderEntry (ordinal 5), or null when decoder.dll cannot be loaded.
media::DecoderEntryFn DecoderEntry();

}  // namespace yarrow
