// The picture path on real pictures: the stream generator's channels,
// interleaved as a recorder sends a frame view, through the live reader and
// one Xvid decoder per shown channel into the mosaic. Every tile is checked
// by pixel for its channel's mark and the bars, after many inter-coded
// pictures.
#include <gtest/gtest.h>

#include <xvid.h>

#include <memory>
#include <string>
#include <vector>

#include "media/common/frame.h"
#include "media/common/framereader.h"
#include "media/zentha/livestream.h"
#include "media/zentha/mosaicplayer.h"
#include "media/zentha/xviddecoder.h"
#include "tools/streamgen/channelstream.h"
#include "tools/streamgen/testpattern.h"

using namespace zentha;

namespace {

constexpr int kW = 352;
constexpr int kH = 288;

// channels[i] sends seconds[i] seconds of pictures; all start together.
std::vector<uint8_t> Interleaved(const std::vector<int>& channels, const std::vector<int>& seconds) {
    std::vector<std::unique_ptr<streamgen::ChannelStream>> streams;
    for (size_t i = 0; i < channels.size(); ++i) {
        streamgen::StreamConfig c;
        c.width = kW;
        c.height = kH;
        c.channel = uint8_t(channels[i]);
        c.frames = uint64_t(seconds[i]) * 25;
        c.quant = 6;
        streams.push_back(std::make_unique<streamgen::ChannelStream>(c));
    }
    std::vector<uint8_t> out;
    for (;;) {
        size_t next = streams.size();
        for (size_t i = 0; i < streams.size(); ++i)
            if (!streams[i]->done() &&
                (next == streams.size() || streams[i]->next_offset_us() < streams[next]->next_offset_us()))
                next = i;
        if (next == streams.size()) break;
        streamgen::StreamFrame f;
        if (!streams[next]->Next(&f)) break;
        out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    }
    return out;
}

class NoEnd : public LiveStream::Events {
public:
    void OnEndOfData() override {}
};

media::XvidLibrary NativeXvid() {
    media::XvidLibrary lib;
    lib.global = xvid_global;
    lib.decore = xvid_decore;
    return lib;
}

// Screen pixel (x, y from the top) of tile k, as R, G, B.
struct Rgb {
    int r, g, b;
};
Rgb TilePixel(const TileMosaic& m, const std::vector<uint8_t>& mosaic, int k, int x, int y) {
    const int sx = (k % m.columns()) * kW + x;
    const int sy = (k / m.columns()) * kH + y;
    const uint8_t* p = &mosaic[(size_t(m.height() - 1 - sy) * size_t(m.width()) + size_t(sx)) * 4];
    return Rgb{p[2], p[1], p[0]};
}

constexpr int kBlack = -2;

// The channel whose mark tile k shows with the bars upright; kBlack for a
// black tile; -1 for anything else.
int TileShows(const TileMosaic& m, const std::vector<uint8_t>& mosaic, int k) {
    const int y = streamgen::MarkY(kH) + streamgen::kMarkCell / 2;
    bool black = true;
    for (int px : {5, 100, 200, 300})
        for (int py : {5, 100, y, 280}) {
            const Rgb c = TilePixel(m, mosaic, k, px, py);
            black = black && c.r == 0 && c.g == 0 && c.b == 0;
        }
    if (black) return kBlack;
    // Bars at the top: the second is yellow, the fourth green.
    const int bw = streamgen::BarWidth(kW);
    const Rgb yellow = TilePixel(m, mosaic, k, bw + bw / 2, 20);
    const Rgb green = TilePixel(m, mosaic, k, 3 * bw + bw / 2, 20);
    if (!(yellow.r > 200 && yellow.g > 200 && yellow.b < 60)) return -1;
    if (!(green.r < 60 && green.g > 200 && green.b < 60)) return -1;
    int channel = 0;
    for (int cell = 0; cell < streamgen::kMarkCells; ++cell) {
        const Rgb c = TilePixel(m, mosaic, k, streamgen::MarkCellX(cell) + streamgen::kMarkCell / 2, y);
        const bool on = c.r > 180 && c.g > 180 && c.b > 180;
        const bool off = c.r < 110 && c.g < 110 && c.b < 110;
        if (on == off) return -1;
        if (cell == 0 && !on) return -1;
        if (cell > 0) channel = channel * 2 + (on ? 1 : 0);
    }
    return channel;
}

struct MosaicCase {
    const char* name;
    uint32_t mask;
    std::vector<int> channels;  // in the stream
    std::vector<int> seconds;   // each one's length
    std::vector<int> shown;     // per screen tile in reading order
};

TEST(Mosaic, EachTileShowsItsOwnChannel) {
    const MosaicCase cases[] = {
        {"four channels, 2 x 2", 0xF, {0, 1, 2, 3}, {2, 2, 2, 2}, {0, 1, 2, 3}},
        {"mask 1: top left, the rest black", 0x1, {0, 1, 2, 3}, {2, 2, 2, 2}, {0, kBlack, kBlack, kBlack}},
        {"five channels, 3 x 3 in reading order", 0x1F, {0, 1, 2, 3, 4, 5}, {2, 2, 2, 2, 2, 2},
         {0, 1, 2, 3, 4, kBlack, kBlack, kBlack, kBlack}},
        {"gaps in the mask", 0x4A, {1, 2, 3, 6, 9}, {2, 2, 2, 2, 2}, {1, 3, 6, kBlack}},
        {"a channel that stops is blacked", 0xF, {0, 1, 2, 3}, {2, 2, 1, 2}, {0, 1, kBlack, 3}},
    };
    const media::XvidLibrary xvid = NativeXvid();
    ASSERT_TRUE(XvidGlobalInit(xvid));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = Interleaved(c.channels, c.seconds);
        media::MemorySource source(stream.data(), stream.size(), 1024);
        NoEnd events;
        LiveStream live(source, c.mask, events);
        MosaicPlayer player(c.mask, kW, kH, XvidDecoders(xvid));
        std::vector<uint8_t> mosaic(player.tiles().mosaic_bytes(), 0);
        std::vector<uint8_t> payload(media::kFrameBufferSize);
        int pictures = 0;
        for (;;) {
            media::FRAME_HEADER h;
            const size_t n = live.NextVideoFrame(payload.data(), payload.size(), false, &h);
            if (n == 0) break;
            ++pictures;
            EXPECT_EQ(c.mask >> h.channel & 1, uint32_t(player.Show(live.current_channel(), payload.data(), n,
                                                                    mosaic.data(), mosaic.size())));
        }
        EXPECT_GE(pictures, 50);
        ASSERT_EQ(size_t(player.tiles().tiles()), c.shown.size());
        for (int k = 0; k < player.tiles().tiles(); ++k)
            EXPECT_EQ(c.shown[size_t(k)], TileShows(player.tiles(), mosaic, k)) << "tile " << k;
    }
}

TEST(Mosaic, HeaderOfAnotherSizeShowsBlackAndNeverReachesXvid) {
    const media::XvidLibrary xvid = NativeXvid();
    ASSERT_TRUE(XvidGlobalInit(xvid));
    // A D1 channel in a CIF mosaic: its pictures are refused, the tile black.
    streamgen::StreamConfig c;
    c.width = 704;
    c.height = 576;
    c.frames = 30;
    streamgen::ChannelStream big(c);
    auto decoder = XvidChannelDecoder::Create(xvid, kW, kH);
    ASSERT_NE(nullptr, decoder);
    std::vector<uint8_t> i420(size_t(kW) * kH * 3 / 2, 0x55);
    streamgen::StreamFrame f;
    int pictures = 0;
    while (big.Next(&f)) {
        if (!media::IsVideoFrame(f.type)) continue;
        ++pictures;
        EXPECT_FALSE(decoder->Decode(f.bytes.data() + media::kFrameHeaderSize, f.bytes.size() - media::kFrameHeaderSize,
                                     i420.data()));
    }
    EXPECT_EQ(30, pictures);
    EXPECT_EQ(std::vector<uint8_t>(i420.size(), 0x55), i420);
}

}  // namespace
