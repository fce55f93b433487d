// The mosaic: which channels a mask shows, where each one's tile lies, and
// the update counters that black out a channel which stopped sending.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentha {

// The current channel when the last frame read is not shown.
constexpr int kNoChannel = 256;

class TileMosaic {
public:
    // Channels are the set bits 0..15 of mask, in increasing order. Tiles are
    // tile_width x tile_height RGB32 pictures.
    TileMosaic(uint32_t mask, int tile_width, int tile_height);

    int tiles() const { return tiles_; }      // 4, 9 or 16
    int columns() const { return columns_; }  // 2, 3 or 4; as many rows
    int tile_width() const { return tile_width_; }
    int tile_height() const { return tile_height_; }
    int width() const { return columns_ * tile_width_; }
    int height() const { return columns_ * tile_height_; }
    size_t tile_bytes() const { return size_t(tile_width_) * size_t(tile_height_) * 4; }
    size_t mosaic_bytes() const { return size_t(tiles_) * tile_bytes(); }
    const std::vector<int>& channels() const { return channels_; }

    // The tile (in reading order on screen) showing channel, or -1.
    int TileOf(int channel) const;

    // Copies a bottom-up tile picture of channel into the bottom-up mosaic
    // and counts the update; a tile left more than four updates behind the
    // busiest is blacked and the counters start again. False, and nothing
    // written, when the channel is not shown or a buffer is too small.
    bool Place(int channel, const uint8_t* picture, size_t picture_bytes, uint8_t* mosaic, size_t mosaic_bytes);

    uint16_t counter(int tile) const { return tile >= 0 && tile < 16 ? counters_[size_t(tile)] : 0; }

private:
    // Row y (from the bottom) of tile in the bottom-up mosaic.
    uint8_t* TileRow(uint8_t* mosaic, int tile, int y) const;
    void Black(int tile, uint8_t* mosaic) const;

    std::vector<int> channels_;
    int tiles_;
    int columns_;
    int tile_width_;
    int tile_height_;
    std::array<uint16_t, 16> counters_{};
};

}  // namespace zentha
