/*
 * Turns video frames into RGB pictures and hands them from the reading thread to painting and
 * snapshots. Decode works in a scratch buffer without the lock, then swaps it with the shown
 * picture under mutex_, so readers see a whole picture and wait no longer than a swap. After
 * Restart, frames are refused until a key picture comes.
 */
#include "outside/yarrow/picture.h"

#include <cstring>

#include "base/outfile.h"
#include "media/common/streamheader.h"
#include "outside/yarrow/bmpfile.h"
#include "outside/yarrow/decoderlib.h"

namespace yarrow {
namespace {

constexpr int kCifWidth = 352;

int DefaultHeight(int standard) { return standard == 1 ? 240 : 288; }

}  // namespace

Picture::Picture(int standard) : standard_(standard) {}

// Decode calls this for key frames only. A stream header gives the size; without a usable one an
// existing decoder stays as it is, and a first decoder gets 352x288, or 352x240 for NTSC.
bool Picture::EnsureDecoder(const uint8_t* frame, size_t length) {
    int w = 0, h = 0;
    size_t at = 0;
    if (media::FindFirstStart(frame, length, &at) == media::StartCode::kStreamHeader) {
        media::StreamHeader sh;
        if (media::ReadStreamHeader(frame + at, length - at, &sh)) {
            w = sh.width;
            h = sh.height;
        }
    }
    if (w <= 0 || h <= 0) {
        if (decoder_) return true;
        w = kCifWidth;
        h = DefaultHeight(standard_);
    }
    if (decoder_ && decoder_->width() == w && decoder_->height() == h) return true;
    // A new picture size: a decoder made for it.
    decoder_ = std::make_unique<media::PictureDecoder>(DecoderEntry(), w, h);
    // Width 0 counts as a failed set-up. With the decoder dropped, Decode refuses frames until a
    // key frame gets one made.
    if (decoder_->width() == 0) {
        decoder_.reset();
        return false;
    }
    scratch_.assign(decoder_->picture_bytes(), 0);
    return true;
}

bool Picture::Decode(const uint8_t* frame, size_t length, bool key) {
    if (need_key_ && !key) return false;
    if (key && !EnsureDecoder(frame, length)) return false;
    if (!decoder_) return false;
    need_key_ = false;
    if (!decoder_->Decode(frame, length, scratch_.data(), scratch_.size())) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    bits_.swap(scratch_);
    width_ = decoder_->width();
    height_ = decoder_->height();
    has_ = true;
    // The buffer that came back is empty after the first picture and has the old size after a
    // change. Frames that are not key pictures skip EnsureDecoder, so it is resized here.
    if (scratch_.size() != bits_.size()) scratch_.assign(bits_.size(), 0);
    return true;
}

// Size and pixels stay; width() and height() still report the last picture.
void Picture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    has_ = false;
}

bool Picture::HasPicture() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return has_;
}

int Picture::width() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return width_;
}

int Picture::height() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return height_;
}

bool Picture::Paint(HDC dc, const RECT& r) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!has_) return false;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = width_;
    bmi.bmiHeader.biHeight = height_;  // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, width_, height_, bits_.data(), &bmi,
                  DIB_RGB_COLORS, SRCCOPY);
    return true;
}

bool Picture::WriteBmp(HANDLE file) const {
    std::vector<uint8_t> bmp;
    {
        // The BMP is built under the lock but written after it, so a slow disk holds up neither
        // painting nor decoding.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!has_) return false;
        bmp = BuildBmp24(bits_.data(), bits_.size(), width_, height_);
    }
    if (bmp.empty()) return false;
    return base::WriteToHandle(file, bmp.data(), bmp.size()) == bmp.size();
}

}  // namespace yarrow
