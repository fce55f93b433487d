/*
 * Draws in two passes: each pixel first gets a one-byte palette index, then the indices are turned
 * into the three I420 planes. Bars, square, clock and mark thus share one buffer, and colour
 * conversion runs once per palette entry instead of once per pixel. Shapes drawn later overwrite
 * earlier ones.
 */
#include "tools/streamgen/testpattern.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/streamgen/font.h"
#include "media/common/longtime.h"

namespace streamgen {

std::string ClockText(uint32_t long_time, int channel) {
    media::LOCAL_DATE d{};
    media::LOCAL_TIME t{};
    media::LongToTime(long_time, &d, &t);
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u CH%d", unsigned(d.year),
                  unsigned(d.month), unsigned(d.day), unsigned(t.hour), unsigned(t.minute),
                  unsigned(t.second), channel);
    return text;
}

void RenderTestPattern(int width, int height, uint64_t frame, uint32_t long_time, int channel,
                       uint8_t* i420) {
    // Drawn as palette indices first: the bars, then background and white.
    constexpr uint8_t kBack = kBarCount, kFore = kBarCount + 1;
    Yuv palette[kBarCount + 2];
    for (int i = 0; i < kBarCount; ++i)
        palette[i] = RgbToYuv(kBarColours[i]);
    palette[kBack] = RgbToYuv(kBackground);
    palette[kFore] = RgbToYuv(kForeground);

    const size_t w = size_t(width);
    std::vector<uint8_t> pixels(w * size_t(height), kBack);
    const int bars = BarsHeight(height);
    // Only row 0 is computed; the loop below copies it to the other bar rows, 1..191 for a height
    // of 288.
    for (int x = 0; x < width; ++x)
        pixels[size_t(x)] = uint8_t(BarAt(width, x));
    for (int y = 1; y < bars; ++y)
        std::memcpy(&pixels[size_t(y) * w], pixels.data(), w);

    // Clips to the picture: a 23-character clock line ends near column 290, and in a narrower
    // picture the excess would otherwise spill into the next row.
    auto put = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[size_t(y) * w + size_t(x)] = kFore;
    };
    const int sx = SquareX(width, frame);
    const int sy = SquareY(height);
    for (int y = sy; y < sy + kSquareSize; ++y)
        for (int x = sx; x < sx + kSquareSize; ++x)
            put(x, y);
    DrawText(ClockText(long_time, channel), kClockX, ClockY(height), kFontScale, put);
    for (int cell = 0; cell < kMarkCells; ++cell) {
        // Channel 5 is binary 0101, so cells 0, 2 and 4 are lit; unlit cells keep the background.
        if (!MarkCellOn(channel, cell)) continue;
        for (int y = MarkY(height); y < MarkY(height) + kMarkCell; ++y)
            for (int x = MarkCellX(cell); x < MarkCellX(cell) + kMarkCell; ++x)
                put(x, y);
    }

    uint8_t* py = i420;
    // For 352x288, Cb starts at byte 101376 and Cr at byte 126720.
    uint8_t* pu = py + w * size_t(height);
    uint8_t* pv = pu + (w / 2) * size_t(height / 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        py[i] = palette[pixels[i]].y;
    for (int y = 0; y < height / 2; ++y) {
        const uint8_t* top = &pixels[size_t(2 * y) * w];
        const uint8_t* bottom = top + w;
        for (size_t x = 0; x < w / 2; ++x) {
            const Yuv& a = palette[top[2 * x]];
            const Yuv& b = palette[top[2 * x + 1]];
            const Yuv& c = palette[bottom[2 * x]];
            const Yuv& d = palette[bottom[2 * x + 1]];
            // Adding 2 rounds to nearest and keeps flat areas exact: (4 * 16 + 2) / 4 = 16.
            pu[size_t(y) * (w / 2) + x] = uint8_t((a.u + b.u + c.u + d.u + 2) / 4);
            pv[size_t(y) * (w / 2) + x] = uint8_t((a.v + b.v + c.v + d.v + 2) / 4);
        }
    }
}

}  // namespace streamgen
