// "Mpeg Audio Push": 40 ms of 8 kHz 16-bit mono PCM per sample from the
// source's PCM ring; silence when the ring stays empty for one block's time.
#pragma once
#include "media/dshow/pcmpin.h"

namespace brenvik {

class SourcePusher;

class AudioPin : public dshow::RingPcmPin {
public:
    static constexpr long kSampleSize = 640;

    explicit AudioPin(SourcePusher* source);
};

}  // namespace brenvik
