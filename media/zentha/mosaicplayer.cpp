/*
 * Turns one channel's compressed picture into RGB32 and places it in the mosaic, with decoders
 * made on a channel's first picture. The scratch buffers i420_ and picture_ are shared by all
 * channels without a lock, so calls must come one at a time.
 */
#include "media/zentha/mosaicplayer.h"

#include <algorithm>

#include "media/common/colour.h"

namespace zentha {

MosaicPlayer::MosaicPlayer(uint32_t mask, int tile_width, int tile_height, DecoderFactory factory)
    : tiles_(mask, tile_width, tile_height),
      factory_(std::move(factory)),
      decoders_(16),
      tried_(16, false),
      i420_(tiles_.tile_bytes() * 3 / 8 + 64),
      picture_(tiles_.tile_bytes()) {}

bool MosaicPlayer::Show(int channel, const uint8_t* frame, size_t length, uint8_t* mosaic, size_t mosaic_size) {
    if (!Picture(channel, frame, length, picture_.data(), picture_.size())) return false;
    return tiles_.Place(channel, picture_.data(), picture_.size(), mosaic, mosaic_size);
}

bool MosaicPlayer::Picture(int channel, const uint8_t* frame, size_t length, uint8_t* picture, size_t picture_size) {
    const int k = tiles_.TileOf(channel);
    if (k < 0 || picture_size < tiles_.tile_bytes()) return false;
    // One attempt per tile: if the factory gives null, the tile stays black and the factory is not
    // asked again.
    if (!tried_[size_t(k)]) {
        tried_[size_t(k)] = true;
        if (factory_) decoders_[size_t(k)] = factory_(tiles_.tile_width(), tiles_.tile_height());
    }
    ChannelDecoder* d = decoders_[size_t(k)].get();
    const int w = tiles_.tile_width(), h = tiles_.tile_height();
    if (d != nullptr && d->Decode(frame, length, i420_.data())) {
        // The negative height asks for bottom-up rows, the order TileMosaic::Place expects.
        media::YuvToRgb32(media::I420Planes(i420_.data(), w, h), w, -h, picture, tiles_.tile_bytes());
    } else {
        std::fill(picture, picture + tiles_.tile_bytes(), uint8_t(0));
    }
    return true;
}

}  // namespace zentha
