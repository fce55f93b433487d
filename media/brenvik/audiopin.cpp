/*
 * Ties the audio pin to its source's PCM ring and block size.
 */
#include "media/brenvik/audiopin.h"

#include "media/brenvik/sourcepusher.h"

namespace brenvik {

AudioPin::AudioPin(SourcePusher* source) : dshow::RingPcmPin(source, L"Mpeg Audio Push", source->ring(), kSampleSize) {}

}  // namespace brenvik
