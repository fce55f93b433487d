/*
 * Maps the channels of a mask to tiles and copies pictures into a mosaic the caller owns. The only
 * state that changes after construction is the update counters, which Place uses to find a tile
 * that has fallen behind.
 */
#include "media/zentha/tiling.h"

#include <cstring>

namespace zentha {

TileMosaic::TileMosaic(uint32_t mask, int tile_width, int tile_height)
    : tile_width_(tile_width > 0 ? tile_width : 0), tile_height_(tile_height > 0 ? tile_height : 0) {
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) channels_.push_back(c);
    const size_t n = channels_.size();
    // Five channels take nine tiles in three columns; the four spare tiles are never placed into.
    tiles_ = n <= 4 ? 4 : n <= 9 ? 9 : 16;
    columns_ = tiles_ == 4 ? 2 : tiles_ == 9 ? 3 : 4;
}

int TileMosaic::TileOf(int channel) const {
    for (size_t k = 0; k < channels_.size(); ++k)
        if (channels_[k] == channel) return int(k);
    return -1;
}

uint8_t* TileMosaic::TileRow(uint8_t* mosaic, int tile, int y) const {
    // Reading order on screen; the buffer's first row is the bottom one.
    const size_t row = size_t((columns_ - 1) - tile / columns_);
    // With three columns, tile 7 lies in buffer row 0, column 1, and tile 1 in buffer row 2,
    // column 1.
    const size_t column = size_t(tile % columns_);
    const size_t stride = size_t(width()) * 4;
    return mosaic + (row * size_t(tile_height_) + size_t(y)) * stride + column * size_t(tile_width_) * 4;
}

void TileMosaic::Black(int tile, uint8_t* mosaic) const {
    for (int y = 0; y < tile_height_; ++y) std::memset(TileRow(mosaic, tile, y), 0, size_t(tile_width_) * 4);
}

bool TileMosaic::Place(int channel, const uint8_t* picture, size_t picture_bytes, uint8_t* mosaic,
                       size_t mosaic_size) {
    const int k = TileOf(channel);
    if (k < 0 || picture == nullptr || mosaic == nullptr) return false;
    if (picture_bytes < tile_bytes() || mosaic_size < mosaic_bytes()) return false;

    const size_t run = size_t(tile_width_) * 4;
    for (int y = 0; y < tile_height_; ++y) std::memcpy(TileRow(mosaic, k, y), picture + size_t(y) * run, run);

    ++counters_[size_t(k)];
    uint16_t hi = 0;
    int lo_tile = -1;
    for (int i = 0; i < 16; ++i) {
        const uint16_t v = counters_[size_t(i)];
        if (v > hi) hi = v;
        // Tiles with a count of 0 are passed over, so a channel that has not sent since the last
        // reset is not blacked again. On a tie the higher tile wins.
        if (v > 0 && (lo_tile < 0 || v <= counters_[size_t(lo_tile)])) lo_tile = i;
    }
    // Counts of 7 and 2 differ by 5, so the second tile goes black.
    if (lo_tile >= 0 && hi - counters_[size_t(lo_tile)] > 4) {
        if (lo_tile < tiles_) Black(lo_tile, mosaic);
        counters_.fill(0);
    } else if (hi > 65534) {
        // Starts again at 65535, before the next increment would wrap the 16-bit counter to 0 and
        // make the busiest tile look idle.
        counters_.fill(0);
    }
    return true;
}

}  // namespace zentha
