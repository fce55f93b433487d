// The video pin's picture step: each shown channel's pictures through a
// decoder of their own (one channel's pictures never predict another's),
// to bottom-up RGB32, into that channel's tile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/zentha/tiling.h"

namespace zentha {

// Decodes one channel's pictures to I420 (Y, then U, then V) of the size it
// was made for.
class ChannelDecoder {
public:
    virtual ~ChannelDecoder() = default;
    // False on a decode error or when no picture came out.
    virtual bool Decode(const uint8_t* frame, size_t length, uint8_t* i420) = 0;
};

// Makes a decoder for width x height pictures; null when none can be made.
using DecoderFactory = std::function<std::unique_ptr<ChannelDecoder>(int width, int height)>;

class MosaicPlayer {
public:
    MosaicPlayer(uint32_t mask, int tile_width, int tile_height, DecoderFactory factory);

    // One picture of channel: decoded and placed when the channel is shown (a
    // picture that does not decode shows black). False when the channel is
    // not shown and the mosaic stays as it was.
    bool Show(int channel, const uint8_t* frame, size_t length, uint8_t* mosaic, size_t mosaic_size);
    // The decoding half of Show: the channel's tile picture, bottom-up RGB32,
    // into picture (black when it does not decode). False, nothing written,
    // when the channel is not shown or picture is smaller than a tile.
    bool Picture(int channel, const uint8_t* frame, size_t length, uint8_t* picture, size_t picture_size);

    const TileMosaic& tiles() const { return tiles_; }

private:
    TileMosaic tiles_;
    DecoderFactory factory_;
    std::vector<std::unique_ptr<ChannelDecoder>> decoders_;  // by tile
    std::vector<bool> tried_;
    std::vector<uint8_t> i420_;
    std::vector<uint8_t> picture_;
};

}  // namespace zentha
