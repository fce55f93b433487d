// One compressed video frame in, one bottom-up RGB32 picture out, through the
// `decoder` library: the video pins' and players' shared decode step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/common/decoder_api.h"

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
    // passes are stepped over. A stream announcing another picture size is
    // scaled to this decoder's size. On a decode error, a missing decoder or
    // a size that cannot be held, out gets a black picture and false is
    // returned; the next frame decodes as usual.
    bool Decode(const uint8_t* frame, size_t length, uint8_t* out, size_t out_size);

private:
    void Create();
    void Destroy();
    // Called for every stream header the decoder reports; false when the
    // announced picture cannot be held (the decoder is then made afresh).
    bool TakeStreamSize(int32_t w, int32_t h);
    void Black(uint8_t* out) const;

    DecoderEntryFn entry_;
    int width_;
    int height_;
    void* handle_ = nullptr;
    // Decoded YV12 picture. It grows to the size a stream header announces, so
    // the decoder never writes past it.
    std::vector<uint8_t> planes_;
    std::vector<uint8_t> scaled_;  // a picture of a foreign size, at this decoder's size
    bool foreign_size_ = false;  // the stream's last header announced another size
    int stream_width_ = 0;       // that size, when it can be held; else 0
    int stream_height_ = 0;
};

}  // namespace media
