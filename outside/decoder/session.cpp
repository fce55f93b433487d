#include "outside/decoder/session.h"

#include <xvid.h>

#include <cstring>
#include <new>

#include "media/common/streamheader.h"
#include "media/common/xvid_layout.h"

namespace decoder {
namespace {

#if defined(_WIN64)
XVID_LAYOUT_CHECK_64();
#else
XVID_LAYOUT_CHECK_32();
#endif

// Xvid reads its input 32 bits at a time from an aligned address and a word
// or two past the end; the copy gives it room on both sides.
constexpr size_t kReadSlack = 16;
// Far above any compressed picture of the recorders; a guard against a
// corrupt length rather than a limit of the format.
constexpr int32_t kMaxBitstream = 16 * 1024 * 1024;
constexpr int kMaxSide = 4096;
constexpr int kGeneralFlags = XVID_LOWDELAY | XVID_DISCONTINUITY | XVID_DEBLOCKY |
                              XVID_DEBLOCKUV | XVID_FILMEFFECT | XVID_DERINGUV | XVID_DERINGY;

bool UsableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width % 2 == 0 &&
           height % 2 == 0;
}

void ReportHeader(media::DECODER_STATS* stats, int width, int height) {
    if (!stats) return;
    stats->type = media::kStatsStreamHeader;
    stats->width = width;
    stats->height = height;
}

}  // namespace

bool VersionOk(int32_t version) { return ((version >> 16) & 0xFF) == 1; }

int Session::Create(const XvidLibrary& xvid, int width, int height,
                    std::unique_ptr<Session>* out) {
    out->reset();
    const bool sizeless = width == 0 && height == 0;
    if (!sizeless && !UsableSize(width, height)) return kErrFormat;
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    int r = xvid.decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    if (r < 0) return r;
    if (!create.handle) return kErrFail;
    out->reset(new (std::nothrow) Session(xvid, create.handle, width, height));
    if (!*out) {
        xvid.decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
        return kErrMemory;
    }
    return 0;
}

Session::Session(const XvidLibrary& xvid, void* handle, int width, int height)
    : xvid_(xvid),
      handle_(handle),
      width_(width),
      height_(height),
      stream_width_(width),
      stream_height_(height) {}

bool Session::Accepts(int width, int height) const {
    if (width_ == 0) return UsableSize(width, height);
    return width == width_ && height == height_;
}

Session::~Session() { xvid_.decore(handle_, XVID_DEC_DESTROY, nullptr, nullptr); }

int Session::Decode(const media::DECODER_FRAME& in, media::DECODER_STATS* stats_out) {
    if (!VersionOk(in.version) || (stats_out && !VersionOk(stats_out->version))) {
        return kErrVersion;
    }
    if (in.colour_space != media::kColourSpaceYv12) return kErrFormat;
    if (!in.bitstream || in.length <= 0 || in.length > kMaxBitstream || !in.output) {
        return kErrFail;
    }
    if (stats_out) {
        stats_out->type = 0;
        stats_out->general = 0;
        stats_out->width = 0;
        stats_out->height = 0;
    }

    std::lock_guard<std::mutex> hold(lock_);
    const uint8_t* data = static_cast<const uint8_t*>(in.bitstream);
    const size_t length = size_t(in.length);

    // A header announcing a size this decoder does not take stops here,
    // unseen by Xvid: the caller learns the size, and pictures are refused
    // until a header brings an accepted size.
    size_t at = 0;
    media::StartCode first = media::FindFirstStart(data, length, &at);
    if (first == media::StartCode::kStreamHeader) {
        media::StreamHeader header;
        if (!media::ReadStreamHeader(data + at, length - at, &header)) {
            stream_width_ = stream_height_ = 0;
            return kErrFormat;
        }
        if (!Accepts(header.width, header.height)) {
            stream_width_ = stream_height_ = 0;
            ReportHeader(stats_out, header.width, header.height);
            return int(at + header.end);
        }
        stream_width_ = header.width;
        stream_height_ = header.height;
    } else if (stream_width_ == 0) {
        return kErrFormat;
    }

    bitstream_.assign(length + kReadSlack, 0);
    std::memcpy(bitstream_.data(), data, length);

    xvid_dec_frame_t frame;
    std::memset(&frame, 0, sizeof frame);
    frame.version = XVID_VERSION;
    frame.general = in.general & kGeneralFlags;
    frame.bitstream = bitstream_.data();
    frame.length = in.length;
    frame.output.csp = XVID_CSP_YV12;  // Y, then V, then U, from one pointer
    frame.output.plane[0] = in.output;
    frame.output.stride[0] = stream_width_;
    xvid_dec_stats_t stats;
    std::memset(&stats, 0, sizeof stats);
    stats.version = XVID_VERSION;

    int used = xvid_.decore(handle_, XVID_DEC_DECODE, &frame, &stats);
    if (used < 0) return used;
    if (used > in.length) used = in.length;
    if (first == media::StartCode::kStreamHeader && stats.type != XVID_TYPE_VOL) {
        // Xvid did not take the header: its idea of the size is unknown.
        stream_width_ = stream_height_ = 0;
        return kErrFormat;
    }

    if (stats.type == XVID_TYPE_VOL) {
        // Pictures go out at the size read above; should Xvid have read
        // another, none go out at all.
        if (stats.data.vol.width != stream_width_ || stats.data.vol.height != stream_height_) {
            stream_width_ = stream_height_ = 0;
        }
        ReportHeader(stats_out, stats.data.vol.width, stats.data.vol.height);
        if (stats_out) stats_out->general = stats.data.vol.general;
        return used;
    }
    // Input with no picture in it comes back as "nothing" with a byte count;
    // for the caller that is a frame that did not decode.
    if (stats.type <= 0) return kErrFormat;
    if (stats_out) {
        stats_out->type = stats.type;
        stats_out->general = stats.data.vop.general;
    }
    return used;
}

}  // namespace decoder
