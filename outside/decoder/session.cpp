#include "session.h"

#include <xvid.h>

#include <cstring>

#include "streamheader.h"
#include "xvid_layout.h"

namespace decoder {
namespace {

#if defined(_WIN64)
XVID_LAYOUT_CHECK_64();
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
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width % 2 ||
        height % 2) {
        return kErrFormat;
    }
    xvid_dec_create_t create;
    std::memset(&create, 0, sizeof create);
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    int r = xvid.decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    if (r < 0) return r;
    if (!create.handle) return kErrFail;
    out->reset(new Session(xvid, create.handle, width, height));
    return 0;
}

Session::Session(const XvidLibrary& xvid, void* handle, int width, int height)
    : xvid_(xvid), handle_(handle), width_(width), height_(height) {}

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

    // A header announcing another size stops here: the caller learns the
    // size, and pictures are refused until a header brings the size back.
    size_t at = 0;
    StartCode first = FindFirstStart(data, length, &at);
    if (first == StartCode::kStreamHeader) {
        StreamHeader header;
        if (!ReadStreamHeader(data + at, length - at, &header)) {
            size_matches_ = false;
            return kErrFormat;
        }
        size_matches_ = header.width == width_ && header.height == height_;
        if (!size_matches_) {
            ReportHeader(stats_out, header.width, header.height);
            return int(at + header.end);
        }
    } else if (!size_matches_) {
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
    frame.output.stride[0] = width_;
    xvid_dec_stats_t stats;
    std::memset(&stats, 0, sizeof stats);
    stats.version = XVID_VERSION;

    int used = xvid_.decore(handle_, XVID_DEC_DECODE, &frame, &stats);
    if (used < 0) return used;
    if (used > in.length) used = in.length;

    if (stats.type == XVID_TYPE_VOL) {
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
