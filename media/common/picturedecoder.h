// One compressed video frame in, one bottom-up RGB32 picture out, through the
// `decoder` library: the video pins' and players' shared decode step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder_api.h"

namespace media {

class PictureDecoder {
public:
    // Initialises the library (op 0) and, if that succeeds, creates a decoder
    // for width x height (op 100). Without a decoder every frame decodes black.
    PictureDecoder(DecoderEntryFn entry, int width, int height);
    ~PictureDecoder();  // op 101 when a decoder exists
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    bool ready() const { return handle_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    size_t picture_bytes() const { return size_t(width_) * size_t(height_) * 4; }

    // Decodes one frame into out (at least picture_bytes()). Stream-header
    // passes are stepped over. On a decode error, a missing decoder or a
    // stream announcing another picture size, out gets a black picture and
    // false is returned; the next frame decodes as usual.
    bool Decode(const uint8_t* frame, size_t length, uint8_t* out, size_t out_size);

private:
    DecoderEntryFn entry_;
    int width_;
    int height_;
    void* handle_ = nullptr;
    std::vector<uint8_t> planes_;  // decoded YV12 picture
};

}  // namespace media
