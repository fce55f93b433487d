/*
 * Builds one channel of a synthetic recorder stream: an optional file header, then index, video
 * and audio frames merged in time order. Each Next call asks NextKind which frame is due and at
 * what tick, and the matching Make method builds its payload and passes it to Finish. Finish
 * frames the bytes and moves position_ and back_link_ on, so frames have to be made strictly one
 * after another. Time is counted in whole ticks, 1000 * fps to the second, which keeps video and
 * audio times exact at any frame rate.
 */
#include "tools/streamgen/channelstream.h"

#include <algorithm>
#include <cmath>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "tools/streamgen/testpattern.h"

namespace streamgen {
namespace {

// MakeIndexFrame takes slot 0 as the farthest reach when it drops old key frames, so the largest
// span must stay first.
constexpr uint32_t kIndexSpans[7] = {1000, 500, 100, 50, 10, 5, 1};  // seconds, slot order
constexpr uint64_t kAudioBlockMs = 40;
constexpr int kToneRate = 8000;
constexpr int kToneHz = 1000;
constexpr double kToneAmplitude = 8225.0;  // 32767 * 10^(-12/20)

}  // namespace

int16_t ToneSample(uint64_t n) {
    const double pi = 3.14159265358979323846;
    // The period is a whole number of samples, so the phase is taken modulo it
    // to stay exact however long the stream runs.
    const uint64_t period = kToneRate / kToneHz;
    // With a period of 8 samples, n = 2 and n = 10 both give pi/2, the peak of 8225.
    double phase = 2.0 * pi * double(n % period) / double(period);
    return int16_t(std::lround(kToneAmplitude * std::sin(phase)));
}

// Returns the first rule broken, or an empty text for a usable configuration; the constructor
// keeps the result in error_.
std::string CheckConfig(const StreamConfig& c) {
    if (c.width <= kSquareSize || c.height < 48 || c.width % 16 || c.height % 16)
        return "picture size must be a multiple of 16 and at least 48x48";
    if (c.fps < 1 || c.fps > 60)
        return "frame rate must be 1..60";
    // MakeVideoFrame takes the frame number modulo this, so zero must not get through.
    if (c.key_interval < 1)
        return "key interval must be at least 1";
    if (c.quant < 1 || c.quant > 31)
        return "quantiser must be 1..31";
    if (c.host_name.size() > 63 || c.channel_name.size() > 63)
        return "file-header names are at most 63 bytes";
    return "";
}

ChannelStream::ChannelStream(const StreamConfig& config) : config_(config) {
    error_ = CheckConfig(config_);
    if (!error_.empty())
        return;
    encoder_ = std::make_unique<XvidEncoder>(config_.width, config_.height, config_.fps,
                                             config_.quant);
    if (!encoder_->ok()) {
        error_ = encoder_->error();
        return;
    }
    picture_.resize(I420Size(config_.width, config_.height));
    // Without a file header the step counts as done from the start, and NextKind goes straight to
    // the timed frames.
    header_done_ = !config_.file_header;
}

ChannelStream::~ChannelStream() = default;

uint32_t ChannelStream::TimeAt(uint64_t tick) const {
    return config_.start_time + uint32_t(tick / TicksPerSecond());
}

ChannelStream::Kind ChannelStream::NextKind(uint64_t* tick) const {
    if (!ok())
        return kNone;
    if (!header_done_) {
        *tick = 0;
        return kHeader;
    }
    const bool endless = config_.frames == 0;
    // At equal times: index first, then video, then audio.
    Kind kind = kNone;
    uint64_t best = 0;
    // The strict comparison lets the earlier offer win a tie, so the order of the calls below sets
    // the order at equal times. At 25 fps, video frame 1 and audio block 1 both fall on tick 1000,
    // and video goes first.
    auto offer = [&](Kind k, uint64_t t) {
        if (!endless && t >= EndTick())
            return;
        if (kind == kNone || t < best) {
            kind = k;
            best = t;
        }
    };
    // The first index frame is due after one second, not at the start.
    if (config_.index)
        offer(kIndex, (index_count_ + 1) * TicksPerSecond());
    offer(kVideo, video_count_ * 1000u);
    if (config_.audio)
        offer(kAudio, audio_count_ * kAudioBlockMs * uint64_t(config_.fps));
    *tick = best;
    return kind;
}

bool ChannelStream::done() const {
    uint64_t tick = 0;
    return NextKind(&tick) == kNone;
}

// Also gives 0 once nothing is left, so a caller merging several streams must check done() first.
// At 25 fps, tick 1000 gives 40000 microseconds.
uint64_t ChannelStream::next_offset_us() const {
    uint64_t tick = 0;
    NextKind(&tick);
    return tick * 1000u / uint64_t(config_.fps);
}

bool ChannelStream::Next(StreamFrame* frame) {
    uint64_t tick = 0;
    switch (NextKind(&tick)) {
    case kNone:
        return false;
    case kHeader:
        MakeHeaderFrame(frame);
        return true;
    case kIndex:
        MakeIndexFrame(tick, frame);
        return true;
    case kVideo:
        return MakeVideoFrame(tick, frame);
    case kAudio:
        MakeAudioFrame(tick, frame);
        return true;
    }
    return false;
}

void ChannelStream::Finish(uint8_t type, uint32_t time, uint64_t tick, const uint8_t* payload,
                           size_t n, StreamFrame* frame) {
    media::FRAME_HEADER h;
    // The link holds the payload size of the frame before, without its header; it is written here
    // before being replaced below.
    h.back_link = back_link_;
    h.time = time;
    h.channel = type == media::kFrameFileHeader ? 0 : config_.channel;
    h.type = type;
    h.length = uint16_t(n);
    frame->type = type;
    frame->time = time;
    frame->offset_us = tick * 1000u / uint64_t(config_.fps);
    frame->position = position_;
    frame->bytes.resize(media::kFrameHeaderSize + n);
    media::EncodeFrameHeader(h, frame->bytes.data());
    if (n)
        std::copy(payload, payload + n, frame->bytes.begin() + media::kFrameHeaderSize);
    back_link_ = uint32_t(n);
    position_ += frame->bytes.size();
}

void ChannelStream::MakeHeaderFrame(StreamFrame* frame) {
    uint8_t payload[media::kFileHeaderPayloadSize];
    media::EncodeFileHeaderFrame(config_.host_name, config_.channel_name, payload);
    Finish(media::kFrameFileHeader, 0, 0, payload, sizeof payload, frame);
    header_done_ = true;
}

void ChannelStream::MakeIndexFrame(uint64_t tick, StreamFrame* frame) {
    ++index_count_;
    // Key frames that no later index frame can reach are dropped, so that an
    // endless stream keeps a bounded list.
    const uint64_t farthest = kIndexSpans[0] * TicksPerSecond();
    // keys_[0] can go only when keys_[1] is also old enough for the farthest slot. At 1010 s the
    // limit is 10 s: of keys at 8, 9 and 12 s, the one at 8 goes and 9 stays. The outer test keeps
    // the unsigned subtraction from wrapping.
    if (tick > farthest)
        while (keys_.size() > 1 && keys_[1].tick <= tick - farthest)
            keys_.pop_front();

    media::INDEX_FRAME index;
    for (int slot = 0; slot < 7; ++slot) {
        const uint64_t span = kIndexSpans[slot] * TicksPerSecond();
        // The last key frame at or before the instant `span` earlier; the
        // stream's first frame when there is none.
        uint64_t target = 0;
        if (tick >= span) {
            // Keys are stored in time order, so the last match is the newest. At 7 s the 5-second
            // slot looks for a key at or before 2 s, while the 10-second slot keeps target 0.
            for (const KeyFrame& k : keys_)
                if (k.tick <= tick - span)
                    target = k.position;
        }
        // position_ is still the start of this index frame, as Finish has not run yet; distances
        // are counted back from there.
        const uint64_t back = position_ - target;
        index.back[slot] = back > UINT32_MAX ? UINT32_MAX : uint32_t(back);
    }
    uint8_t payload[media::kIndexPayloadSize];
    media::EncodeIndexFrame(index, payload);
    Finish(media::kFrameIndex, TimeAt(tick), tick, payload, sizeof payload, frame);
}

bool ChannelStream::MakeVideoFrame(uint64_t tick, StreamFrame* frame) {
    const uint64_t number = video_count_;
    const uint32_t time = TimeAt(tick);
    RenderTestPattern(config_.width, config_.height, number, time, config_.channel,
                      picture_.data());
    const bool want_key = number % uint64_t(config_.key_interval) == 0;
    bool key = false;
    if (!encoder_->Encode(picture_.data(), want_key, &video_, &key)) {
        error_ = encoder_->error();
        return false;
    }
    // Checked before Finish, which narrows the length to 16 bits. Returning here leaves the frame
    // count, position and back link as they were.
    if (video_.size() > media::kMaxFramePayload) {
        error_ = "video frame " + std::to_string(number) + " needs " +
                 std::to_string(video_.size()) + " bytes; use a larger quantiser";
        return false;
    }
    ++video_count_;
    // Must come before Finish, which moves position_ past this frame.
    if (key && config_.index)
        keys_.push_back({tick, position_});
    // The type follows what the encoder reports, not what was asked for.
    Finish(key ? media::kFrameKey : media::kFrameVideo1, time, tick, video_.data(), video_.size(),
           frame);
    return true;
}

void ChannelStream::MakeAudioFrame(uint64_t tick, StreamFrame* frame) {
    ++audio_count_;
    int16_t pcm[media::kAdpcmBlockSamples];
    // tone_sample_ runs on across blocks, and the coder state is carried over below, so the tone
    // has no jump where blocks meet.
    for (size_t i = 0; i < media::kAdpcmBlockSamples; ++i)
        pcm[i] = ToneSample(tone_sample_++);
    media::AdpcmState state;
    state.predictor = tone_state_predictor_;
    state.index = tone_state_index_;
    uint8_t block[media::kAdpcmBlockSize];
    size_t n = media::AdpcmEncodeBlock(pcm, media::kAdpcmBlockSamples, &state, block);
    tone_state_predictor_ = state.predictor;
    tone_state_index_ = state.index;
    Finish(media::kFrameAudio, TimeAt(tick), tick, block, n, frame);
}

}  // namespace streamgen
