#include "media/common/picturedecoder.h"

#include <cstring>
#include <limits>

#include "media/common/colour.h"

namespace media {
namespace {

constexpr size_t kMinPlaneBytes = 1 << 20;
constexpr int32_t kMaxSide = 8192;
constexpr size_t kMaxPlaneBytes = size_t(32) << 20;

// Chroma planes rounded up, so an odd size announced by a stream fits too.
size_t Yv12Bytes(int32_t w, int32_t h) {
    return size_t(w) * size_t(h) + 2 * (size_t((w + 1) / 2) * size_t((h + 1) / 2));
}

// A black YV12 picture (not all zero bytes, which would be green).
void FillBlackYuv(std::vector<uint8_t>& planes, size_t luma) {
    std::memset(planes.data(), 16, luma);
    std::memset(planes.data() + luma, 128, planes.size() - luma);
}

}  // namespace

PictureDecoder::PictureDecoder(DecoderEntryFn entry, int width, int height)
    : entry_(entry), width_(width), height_(height) {
    if (width_ <= 0 || height_ <= 0 || width_ % 2 != 0 || height_ % 2 != 0 || width_ > kMaxSide ||
        height_ > kMaxSide) {
        width_ = height_ = 0;
        entry_ = nullptr;
        return;
    }
    size_t bytes = Yv12Bytes(width_, height_);
    planes_.resize(bytes > kMinPlaneBytes ? bytes : kMinPlaneBytes);
    FillBlackYuv(planes_, size_t(width_) * size_t(height_));
    if (entry_ == nullptr) return;
    DECODER_INIT init;
    if (entry_(nullptr, kDecoderInit, &init, nullptr) < 0) {
        entry_ = nullptr;  // the library is not ready: every picture is black
        return;
    }
    Create();
}

PictureDecoder::~PictureDecoder() { Destroy(); }

void PictureDecoder::Create() {
    DECODER_CREATE create;  // the size comes from the stream's own header
    entry_(nullptr, kDecoderCreate, &create, nullptr);
    handle_ = create.handle;
    foreign_size_ = false;
}

void PictureDecoder::Destroy() {
    if (handle_ != nullptr && entry_ != nullptr) entry_(handle_, kDecoderDestroy, nullptr, nullptr);
    handle_ = nullptr;
}

bool PictureDecoder::TakeStreamSize(int32_t w, int32_t h) {
    if (w == width_ && h == height_) {
        foreign_size_ = false;
        return true;
    }
    foreign_size_ = true;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const size_t need = Yv12Bytes(w, h);
    if (need > kMaxPlaneBytes) return false;
    if (need > planes_.size()) planes_.resize(need);
    return true;
}

void PictureDecoder::Black(uint8_t* out) const { std::memset(out, 0, picture_bytes()); }

bool PictureDecoder::Decode(const uint8_t* frame, size_t length, uint8_t* out, size_t out_size) {
    if (out == nullptr || out_size < picture_bytes() || width_ == 0) return false;
    if (handle_ == nullptr || frame == nullptr || length == 0 ||
        length > size_t(std::numeric_limits<int32_t>::max())) {
        Black(out);
        return false;
    }

    DECODER_FRAME f;
    f.bitstream = frame;
    f.length = int32_t(length);
    f.colour_space = kColourSpaceYv12;
    f.output = planes_.data();
    int result = 0;
    for (;;) {
        DECODER_STATS stats;  // zeroed, version set
        result = entry_(handle_, kDecoderDecode, &f, &stats);
        if (stats.type != kStatsStreamHeader) break;
        if (!TakeStreamSize(stats.width, stats.height)) {
            // A picture this decoder could not hold: start again with a fresh one.
            Destroy();
            Create();
            result = -1;
            break;
        }
        // Step over the header; a count beyond what was given is not believed.
        if (result <= 0 || result > f.length) break;
        if (result == f.length) {
            // A header alone: no picture follows it in this frame.
            result = -1;
            break;
        }
        f.bitstream = static_cast<const uint8_t*>(f.bitstream) + result;
        f.length -= result;
        f.output = planes_.data();  // the buffer may have grown
    }

    if (result < 0 || foreign_size_) {
        Black(out);
        return false;
    }
    YuvToRgb32(Yv12Planes(planes_.data(), width_, height_), width_, -height_, out, out_size);
    return true;
}

}  // namespace media
