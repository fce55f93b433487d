// The test picture every generated stream carries. Players and tests decode
// pictures and compare their pixels with these colours and positions, so the
// geometry here is a contract: change it only together with its readers.
//
// Upper two thirds: eight vertical colour bars. Lower third: grey background,
// a white square moving right by 8 pixels a frame, a white clock text
// "YYYY-MM-DD HH:MM:SS CHn" of the frame's time and channel, and between the
// bars and the clock the channel's mark, so a picture shown among others
// names its channel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace streamgen {

struct Rgb {
    uint8_t r, g, b;
};

struct Yuv {
    uint8_t y, u, v;
};

constexpr int kBarCount = 8;
constexpr Rgb kBarColours[kBarCount] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0},
};
constexpr Rgb kBackground = {64, 64, 64};
constexpr Rgb kForeground = {255, 255, 255};  // square and clock text

constexpr int kSquareSize = 32;
constexpr int kSquareStep = 8;      // pixels per frame
constexpr int kSquareBottomGap = 8; // rows between the square and the picture's bottom
constexpr int kClockX = 16;
constexpr int kClockGap = 16;       // rows between the bars and the clock
constexpr int kFontScale = 2;

// Rows 0 .. BarsHeight-1 hold the bars.
constexpr int BarsHeight(int height) { return 2 * height / 3; }
constexpr int BarWidth(int width) { return width / kBarCount; }
// Bar under column x (columns past the eighth bar belong to it).
constexpr int BarAt(int width, int x) {
    return x / BarWidth(width) < kBarCount ? x / BarWidth(width) : kBarCount - 1;
}
// Left column of the square in frame number `frame` (0 = the stream's first).
constexpr int SquareX(int width, uint64_t frame) {
    return int((frame * kSquareStep) % uint64_t(width - kSquareSize));
}
constexpr int SquareY(int height) { return height - kSquareBottomGap - kSquareSize; }
constexpr int ClockY(int height) { return BarsHeight(height) + kClockGap; }

// The channel mark: a row of square cells just under the bars, one
// macroblock each so it survives coding; the first cell is always white, the
// others are the channel's bits 3..0 (white for 1, background for 0).
constexpr int kMarkX = 192;
constexpr int kMarkCell = 16;
constexpr int kMarkCells = 5;
constexpr int MarkY(int height) { return BarsHeight(height); }
constexpr int MarkCellX(int cell) { return kMarkX + cell * kMarkCell; }
constexpr bool MarkCellOn(int channel, int cell) {
    return cell == 0 || ((channel & 15) >> (kMarkCells - 1 - cell) & 1) != 0;
}

// BT.601, limited range (Y 16..235, Cb/Cr 16..240).
constexpr Yuv RgbToYuv(Rgb c) {
    return Yuv{uint8_t(((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8) + 16),
               uint8_t(((-38 * c.r - 74 * c.g + 112 * c.b + 128) >> 8) + 128),
               uint8_t(((112 * c.r - 94 * c.g - 18 * c.b + 128) >> 8) + 128)};
}

// "YYYY-MM-DD HH:MM:SS CHn" for a LONG_TIME and a channel number.
std::string ClockText(uint32_t long_time, int channel);

// Bytes of an I420 picture: Y (width x height), then Cb and Cr (each a quarter).
constexpr size_t I420Size(int width, int height) {
    return size_t(width) * size_t(height) * 3 / 2;
}

// Draws frame number `frame` of a stream into an I420 picture of I420Size
// bytes. width and height must be even, width above kSquareSize.
void RenderTestPattern(int width, int height, uint64_t frame, uint32_t long_time, int channel,
                       uint8_t* i420);

}  // namespace streamgen
