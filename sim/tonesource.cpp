/*
 * Synthesizes an endless sine tone, one encoded frame per call; due time, phase and header time
 * all derive from the running count sample_.
 */
#include "sim/tonesource.h"

#include <cmath>

#include "media/common/frame.h"

namespace sim {

namespace {
constexpr double kPi = 3.14159265358979323846;
}  // namespace

bool ToneSource::Next(std::vector<uint8_t>* frame, uint64_t* due_us) {
    *due_us = sample_ * 1000000 / 8000;
    int16_t pcm[media::kAdpcmBlockSamples];
    for (size_t i = 0; i < media::kAdpcmBlockSamples; ++i) {
        double t = double(sample_ + i) / 8000.0;
        pcm[i] = int16_t(8000.0 * std::sin(2.0 * kPi * hertz_ * t));
    }
    media::FRAME_HEADER h;
    h.channel = uint8_t(channel_);
    h.type = media::kFrameAudio;
    h.length = uint16_t(media::kAdpcmBlockSize);
    // Whole seconds only: a block starting at sample 7999 or earlier keeps start_time_, 8000 adds
    // one.
    h.time = start_time_ + uint32_t(sample_ / 8000);
    frame->assign(media::kFrameHeaderSize + media::kAdpcmBlockSize, 0);
    media::EncodeFrameHeader(h, frame->data());
    media::AdpcmEncodeBlock(pcm, media::kAdpcmBlockSamples, &state_, frame->data() + media::kFrameHeaderSize);
    sample_ += media::kAdpcmBlockSamples;
    return true;
}

}  // namespace sim
