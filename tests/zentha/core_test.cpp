// The frame player's portable logic: tiles and their counters, pacing, the
// receiving ring and the reading of a live multi-channel stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/common/adpcm.h"
#include "media/common/frame.h"
#include "media/zentha/endnotice.h"
#include "media/zentha/lagclock.h"
#include "media/zentha/livestream.h"
#include "media/zentha/openwait.h"
#include "media/zentha/receivering.h"
#include "media/zentha/tiling.h"
#include "tests/zentha/live_fixture.h"

using namespace zentha;
using zenthatest::LiveWriter;

namespace {

// ---- tile layout ----

struct LayoutCase {
    // Bit n asks for channel n. The number of set bits among the low sixteen picks the grid: up to
    // four give 2 x 2, five to nine give 3 x 3, ten or more give 4 x 4. 0x8001 has two bits, so it
    // still gets four tiles.
    uint32_t mask;
    int tiles;
    int columns;
    std::vector<int> channels;
};

// An empty mask is legal: it yields a 2 x 2 mosaic with no channels, so the sizes below never come
// out as zero.
TEST(Tiles, MaskChoosesGridAndOrder) {
    const LayoutCase cases[] = {
        {0x0001, 4, 2, {0}},
        {0x000F, 4, 2, {0, 1, 2, 3}},
        {0x8001, 4, 2, {0, 15}},
        {0x001F, 9, 3, {0, 1, 2, 3, 4}},
        {0x01FF, 9, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x03FF, 16, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0xFFFF, 16, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {0x10003, 4, 2, {0, 1}},  // bits above 15 name no channel
        {0x0000, 4, 2, {}},
    };
    for (const auto& c : cases) {
        TileMosaic m(c.mask, 352, 288);
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(c.tiles, m.tiles());
        EXPECT_EQ(c.columns, m.columns());
        EXPECT_EQ(c.channels, m.channels());
        EXPECT_EQ(c.columns * 352, m.width());
        EXPECT_EQ(c.columns * 288, m.height());
        // Four bytes a pixel: a 2 x 2 mosaic of 352 x 288 tiles takes 4 * 352 * 288 * 4 = 1622016
        // bytes.
        EXPECT_EQ(size_t(c.tiles) * 352 * 288 * 4, m.mosaic_bytes());
    }
}

// ---- placement, checked by pixel ----

constexpr int kW = 5;
// Width and height differ, so a mix-up of rows and columns changes the pixels that are read back.
constexpr int kH = 3;
// Four bytes of the 0xAA that the mosaics below are filled with. A picture pixel has 0xFF in its
// top byte, so it can equal neither this value nor black.
constexpr uint32_t kUnwritten = 0xAAAAAAAAu;

// Pixel (x, y) of a bottom-up tile picture of channel ch: y counts from the bottom.
uint32_t PicturePixel(int ch, int x, int y) { return 0xFF000000u | uint32_t(ch + 1) << 16 | uint32_t(y) << 8 | uint32_t(x); }

// Rows are stored from the bottom up: y = 0 is first in memory and y = kH - 1, the top of the
// picture, is last.
std::vector<uint8_t> Picture(int ch) {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t v = PicturePixel(ch, x, y);
            std::memcpy(&p[(size_t(y) * kW + size_t(x)) * 4], &v, 4);
        }
    return p;
}

// Pixel at screen position (x, y), y counted from the top, of a bottom-up mosaic.
uint32_t ScreenPixel(const TileMosaic& m, const std::vector<uint8_t>& mosaic, int x, int y) {
    // Flips the row, since the mosaic's first row in memory is the bottom of the screen. In a
    // mosaic 6 pixels high, screen row 0 is read from memory row 5.
    const size_t row = size_t(m.height() - 1 - y);
    uint32_t v;
    std::memcpy(&v, &mosaic[(row * size_t(m.width()) + size_t(x)) * 4], 4);
    return v;
}

// What screen tile k shows: a channel whose picture it holds upright, -2 when
// black, -3 when never written, -1 for anything else.
int TileShows(const TileMosaic& m, const std::vector<uint8_t>& mosaic, int k) {
    // Tiles run left to right, then down. In two columns, tile 3 starts at left = 5, top = 3.
    const int left = (k % m.columns()) * kW;
    const int top = (k / m.columns()) * kH;
    const uint32_t first = ScreenPixel(m, mosaic, left, top);
    // Black and untouched count only if the whole tile is uniform; a half-cleared or partly
    // written tile gives -1.
    if (first == kUnwritten || first == 0) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (ScreenPixel(m, mosaic, left + x, top + y) != first) return -1;
        return first == 0 ? -2 : -3;
    }
    // Takes the channel from the corner pixel, then holds the whole tile against that channel's
    // picture. Channel 0 has 0xFF010200 there: channel + 1 in bits 16 to 23, and y = 2 because the
    // corner is the picture's top row. A wrong guess fails the comparison below.
    const int ch = int((first >> 16) & 0xFF) - 1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            // The picture's top row (kH - 1 from the bottom) is the tile's top.
            if (ScreenPixel(m, mosaic, left + x, top + y) != PicturePixel(ch, x, kH - 1 - y)) return -1;
    return ch;
}

struct PlaceCase {
    uint32_t mask;
    std::vector<int> shown;  // per screen tile in reading order: channel, or -3 untouched
};

// Shown channels fill the tiles in ascending order without gaps for those left out: 0x0030 puts
// channels 4 and 5 in tiles 0 and 1. Tiles with no channel keep whatever the buffer held; Place
// does not black them.
TEST(Tiles, EachChannelLandsInItsTileUpright) {
    const PlaceCase cases[] = {
        {0x0001, {0, -3, -3, -3}},
        {0x000F, {0, 1, 2, 3}},
        {0x0030, {4, 5, -3, -3}},
        {0x001F, {0, 1, 2, 3, 4, -3, -3, -3, -3}},
        {0xA5A5, {0, 2, 5, 7, 8, 10, 13, 15, -3}},
        {0x07FF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -3, -3, -3, -3, -3}},
        {0xFFFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        TileMosaic m(c.mask, kW, kH);
        std::vector<uint8_t> mosaic(m.mosaic_bytes(), 0xAA);
        // Every channel once, highest first: placement depends on the channel only.
        for (int ch = 15; ch >= 0; --ch) {
            auto pic = Picture(ch);
            // Place and TileOf must agree: a channel with a tile is accepted, and one without is
            // refused.
            EXPECT_EQ(m.TileOf(ch) >= 0, m.Place(ch, pic.data(), pic.size(), mosaic.data(), mosaic.size()));
        }
        // Asserted, not just expected, because the loop below indexes shown by tile number.
        ASSERT_EQ(size_t(m.tiles()), c.shown.size());
        for (int k = 0; k < m.tiles(); ++k) EXPECT_EQ(c.shown[size_t(k)], TileShows(m, mosaic, k)) << "tile " << k;
    }
}

// The mask shows channels 0 and 2. The refused ones are channels inside the range but not asked
// for (1, 3), one past the range (16), the no-channel value and a negative number.
TEST(Tiles, UnshownChannelLeavesMosaicAndCounters) {
    TileMosaic m(0x0005, kW, kH);
    std::vector<uint8_t> mosaic(m.mosaic_bytes(), 0xAA);
    const auto before = mosaic;
    for (int ch : {1, 3, 16, kNoChannel, -1}) {
        // Keeps the picture itself valid for odd channel numbers, so the refusal can come from the
        // channel alone.
        auto pic = Picture(ch < 0 ? 0 : ch & 15);
        EXPECT_FALSE(m.Place(ch, pic.data(), pic.size(), mosaic.data(), mosaic.size())) << ch;
    }
    // Buffers too small for a tile or the mosaic are refused too.
    auto pic = Picture(0);
    // One byte short is enough to refuse: the picture needs 60 bytes and the mosaic 240.
    EXPECT_FALSE(m.Place(0, pic.data(), pic.size() - 1, mosaic.data(), mosaic.size()));
    EXPECT_FALSE(m.Place(0, pic.data(), pic.size(), mosaic.data(), mosaic.size() - 1));
    EXPECT_EQ(before, mosaic);
    // A refused picture must not count as an update, or it would skew the lag comparison between
    // tiles.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(0, m.counter(k));
}

// ---- counters: a channel that stops is blacked ----

struct CounterCase {
    const char* name;
    uint32_t mask;
    // The literals in the table join into one string; the gaps only group the rounds.
    std::string updates;     // channels as hex digits, in order
    std::vector<int> shown;  // per screen tile afterwards: channel, -2 black, -3 untouched
};

// After "0123" and four rounds of "012" the counts are 5, 5, 5, 1: four behind, so tile 3 stays.
// One more 0 makes it 6 against 1, and tile 3 goes black. In the tie case channels 2 and 3 both
// stand at 1, yet only tile 3 is blacked. Channels still at zero are exempt. In the last case the
// old counts would put channel 3 five behind again (7 against 2) soon after its return; it stays
// because counting restarted.
TEST(Tiles, LaggingTileIsBlackedOnceFiveBehind) {
    const CounterCase cases[] = {
        {"four behind: kept", 0xF, "0123" "012" "012" "012" "012", {0, 1, 2, 3}},
        {"five behind: blacked", 0xF, "0123" "012" "012" "012" "012" "0", {0, 1, 2, -2}},
        {"tie: the last least-updated tile goes", 0xF, "0123" "01" "01" "01" "01" "0", {0, 1, 2, -2}},
        {"never sent: not counted", 0xF, "0000000000", {0, -3, -3, -3}},
        {"nine tiles", 0x1F, "01234" "0123" "0123" "0123" "0123" "0", {0, 1, 2, 3, -2, -3, -3, -3, -3}},
        {"counters start again after a blackout", 0xF,
         "0123" "012" "012" "012" "012" "0" "3" "012" "012" "012", {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TileMosaic m(c.mask, kW, kH);
        std::vector<uint8_t> mosaic(m.mosaic_bytes(), 0xAA);
        for (char d : c.updates) {
            const int ch = std::stoi(std::string(1, d), nullptr, 16);
            auto pic = Picture(ch);
            // Place also reports success for the update that blacks another tile.
            ASSERT_TRUE(m.Place(ch, pic.data(), pic.size(), mosaic.data(), mosaic.size()));
        }
        for (int k = 0; k < m.tiles(); ++k) EXPECT_EQ(c.shown[size_t(k)], TileShows(m, mosaic, k)) << "tile " << k;
    }
}

TEST(Tiles, CountersWrapBeforeSixteenBits) {
    TileMosaic m(0x1, kW, kH);
    std::vector<uint8_t> mosaic(m.mosaic_bytes());
    auto pic = Picture(0);
    // Brings the counter to its highest value, 65534. The next picture takes it to 0, so 65535 is
    // never seen.
    for (int i = 0; i < 65534; ++i) m.Place(0, pic.data(), pic.size(), mosaic.data(), mosaic.size());
    EXPECT_EQ(65534, m.counter(0));
    m.Place(0, pic.data(), pic.size(), mosaic.data(), mosaic.size());
    EXPECT_EQ(0, m.counter(0));
    // The wrap must not be taken for lag: the tile still shows channel 0, where a blackout would
    // read -2.
    EXPECT_EQ(0, TileShows(m, mosaic, 0));
}

// ---- pacing ----

struct LagCase {
    const char* name;
    // The first entry only moves the clock, as nothing has been delivered before request 0.
    std::vector<int64_t> gaps;  // ms between one delivery and the next request
    std::vector<bool> due;      // per request
};

// A request adds its gap less 40 ms to the lag, which is held at zero or above; at 400 it is due
// and the lag is cleared. A gap of 440 gives exactly 400, while 439 gives 399. Gaps of 80 add 40
// each, so the tenth is due and the one after it is not. 240, 0, 0, 240 runs 200, 160, 120, 320
// and stays short. Without the floor at zero, ten immediate requests would bank -400 and hide the
// final stall.
TEST(Lag, CatchUpAfterFourHundredMilliseconds) {
    const LagCase cases[] = {
        {"on time", {0, 40, 40, 40, 40, 40}, {false, false, false, false, false, false}},
        {"early pictures owe nothing", {0, 10, 10, 10, 10}, {false, false, false, false, false}},
        {"one long stall", {0, 440}, {false, true}},
        {"just short", {0, 439, 40}, {false, false, false}},
        {"forty late ten times", {0, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80},
         {false, false, false, false, false, false, false, false, false, false, true, false}},
        {"early ones pay back lag", {0, 240, 0, 0, 240}, {false, false, false, false, false}},
        {"lag never below zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 440}, {false, false, false, false, false, false,
                                                                         false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LagClock clock;
        // A start away from zero shows that the first request is not measured from time 0, which
        // would make it 960 ms late.
        int64_t now = 1000;
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            now += c.gaps[i];
            EXPECT_EQ(c.due[i], clock.Due(now)) << "request " << i;
            // Delivery is noted at the same moment as the request, so the next gap runs from here.
            clock.Delivered(now);
        }
    }
}

TEST(Lag, RequestWithoutDeliveryCountsTheGapOnce) {
    LagClock clock;
    clock.Delivered(0);
    EXPECT_FALSE(clock.Due(300));  // 260 late
    EXPECT_FALSE(clock.Due(300));  // nothing delivered since: nothing more
    EXPECT_EQ(260, clock.lag());
    clock.Delivered(300);
    // The gap is now measured from the delivery at 300: 180 - 40 = 140 more, which reaches 400.
    EXPECT_TRUE(clock.Due(480));  // 260 + 140
    // Reporting the lag as due clears it, so one stall triggers one catch-up.
    EXPECT_EQ(0, clock.lag());
}

// ---- the receiving ring ----

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // i * 7 alone repeats every 256 bytes; adding i >> 8 shifts each block, so byte 256 is seed +
    // 1 and not seed. Blocks that were swapped or repeated therefore show up in a comparison.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
    return v;
}

// ---- the end-of-data notice and the open's wait ----

TEST(EndNotice, FirstAtOnceThenAtMostEveryHundredMilliseconds) {
    struct Ask {
        int64_t at;
        bool sent;
    };
    // The 100 ms run from the last notice sent, not from the last request: the refusal at 5099
    // does not delay the notice at 5100. A long silence earns no extra notices, so after 9000 the
    // one at 9099 is refused.
    const Ask asks[] = {{5000, true}, {5000, false}, {5001, false}, {5099, false}, {5100, true},
                        {5150, false}, {5199, false}, {5200, true}, {9000, true}, {9099, false}};
    EndNotice notice;
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.at);
        EXPECT_EQ(a.sent, notice.Due(a.at));
    }
}

TEST(OpenWait, AMinuteUnlessTheHostAsksForLess) {
    struct Case {
        int64_t asked;
        uint32_t ms;
    };
    // Zero and negative values mean no wish and give the full 60100 ms. Larger values are cut to
    // it, including 2^40, which would not fit the 32-bit result.
    const Case cases[] = {{1500, 1500}, {1, 1},         {60100, 60100},   {0, 60100},
                          {-5, 60100},  {60101, 60100}, {3600000, 60100}, {int64_t(1) << 40, 60100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(c.ms, OpenWaitMs(c.asked));
    }
}

TEST(Ring, ThresholdStatusAndBytesInOrder) {
    // Both bounds of the threshold are walked through: 1000 and 1024 bytes still wait, and 1025
    // flow.
    ReceiveRing ring(1, 3);
    std::vector<uint8_t> out(4096);
    auto a = Bytes(1000, 1);
    auto b = Bytes(24, 2);
    auto c = Bytes(1, 3);
    EXPECT_EQ(ReceiveRing::kWaiting, ring.status());
    ASSERT_TRUE(ring.Append(a.data(), a.size()));
    EXPECT_EQ(ReceiveRing::kWaiting, ring.status());
    EXPECT_EQ(0u, ring.Read(out.data(), out.size()));  // below the threshold the reader waits out its steps
    ASSERT_TRUE(ring.Append(b.data(), b.size()));
    EXPECT_EQ(ReceiveRing::kWaiting, ring.status());  // exactly 1024: not yet flowing
    ASSERT_TRUE(ring.Append(c.data(), c.size()));
    EXPECT_EQ(ReceiveRing::kFlowing, ring.status());
    // The reader takes what it asks for from the front, the rest moves up.
    ASSERT_EQ(600u, ring.Read(out.data(), 600));
    EXPECT_EQ(0, std::memcmp(out.data(), a.data(), 600));
    // 1025 - 600 = 425 bytes remain. The read that came back empty earlier had consumed nothing,
    // or the 600 bytes would not start at the front of a.
    EXPECT_EQ(425u, ring.count());
    auto d = Bytes(2000, 4);
    ASSERT_TRUE(ring.Append(d.data(), d.size()));
    // A request for more than is held returns what there is: 425 + 2000 = 2425 of the 4096 asked
    // for.
    ASSERT_EQ(2425u, ring.Read(out.data(), out.size()));
    std::vector<uint8_t> want(a.begin() + 600, a.end());
    want.insert(want.end(), b.begin(), b.end());
    want.insert(want.end(), c.begin(), c.end());
    want.insert(want.end(), d.begin(), d.end());
    EXPECT_EQ(want, std::vector<uint8_t>(out.begin(), out.begin() + 2425));
    EXPECT_EQ(0u, ring.count());
}

TEST(Ring, FullRingRefusesWholeAppends) {
    ReceiveRing ring(1, 1);
    auto block = Bytes(65536, 9);
    ASSERT_TRUE(ring.Append(block.data(), block.size()));
    ASSERT_TRUE(ring.Append(block.data(), block.size() - 1));
    // One byte is free after 65536 + 65535. An append of two is refused whole, not cut to fit, so
    // the count stays put and a single byte still goes in.
    EXPECT_FALSE(ring.Append(block.data(), 2));
    EXPECT_EQ(ReceiveRing::kCapacity - 1, ring.count());
    ASSERT_TRUE(ring.Append(block.data(), 1));
    EXPECT_EQ(ReceiveRing::kCapacity, ring.count());
    EXPECT_FALSE(ring.Append(block.data(), 1));
}

// Stop is final and outranks stored data: 5000 bytes are well over the threshold, yet nothing can
// be read, nothing is accepted, and a later NoteNothing does not bring the ring back to waiting.
TEST(Ring, StoppedRingGivesNothingMore) {
    ReceiveRing ring(1, 1000000);
    auto block = Bytes(5000, 5);
    ASSERT_TRUE(ring.Append(block.data(), block.size()));
    ring.Stop();
    std::vector<uint8_t> out(2048);
    EXPECT_EQ(0u, ring.Read(out.data(), out.size()));
    EXPECT_FALSE(ring.Append(block.data(), 10));
    ring.NoteNothing();
    EXPECT_EQ(ReceiveRing::kStopped, ring.status());
    EXPECT_EQ(ReceiveRing::kStopped, ring.WaitForStatus(1000000));
}

// ---- reading a live stream ----

class Ends : public LiveStream::Events {
public:
    void OnEndOfData() override { ++count; }
    // Counts the reports, so a missing one and a repeated one both show.
    int count = 0;
};

struct Read {
    int channel;  // of the picture returned, -1: no data
    int current;  // current channel afterwards
};

struct ChannelCase {
    const char* name;
    uint32_t mask;
    // Types 0, 1 and 2 come back as pictures, 3 is audio, and 4 and 5 are passed over.
    std::vector<std::pair<int, int>> frames;  // channel, type
    std::vector<Read> reads;
};

// The current channel follows the last frame read, not the last picture returned. In the audio
// case the final read meets only an audio frame of channel 3, outside mask 0x4, and the current
// channel drops from 2 to kNoChannel although no picture came. When no frame is left at all it
// stays as it was.
TEST(Live, PicturesOfEveryChannelAndTheShownOne) {
    const ChannelCase cases[] = {
        {"shown channels", 0x3, {{0, 0}, {1, 0}, {0, 1}, {1, 2}}, {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {-1, 1}}},
        {"unshown channel decodes, shows nothing", 0x1, {{0, 0}, {2, 0}, {0, 1}},
         {{0, 0}, {2, kNoChannel}, {0, 0}, {-1, 0}}},
        {"audio and other frames are read past", 0x4, {{2, 3}, {2, 4}, {2, 5}, {2, 0}, {3, 3}},
         {{2, 2}, {-1, kNoChannel}}},
        {"channel above fifteen", 0xFFFF, {{16, 0}, {255, 1}, {15, 2}}, {{16, kNoChannel}, {255, kNoChannel}, {15, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveWriter w;
        // An audio payload of 164 bytes is a 4-byte block header and 160 bytes of samples.
        for (auto f : c.frames) w.Add(uint8_t(f.first), uint8_t(f.second), f.second == 3 ? 164 : 40);
        media::MemorySource src(w.bytes.data(), w.bytes.size(), 700);
        Ends ends;
        // The stream reports to ends while it reads, so ends is declared first and outlives it.
        LiveStream live(src, c.mask, ends);
        std::vector<uint8_t> buf(media::kFrameBufferSize);
        int expected_ends = 0;
        for (const auto& r : c.reads) {
            media::FRAME_HEADER h;
            const size_t n = live.NextVideoFrame(buf.data(), buf.size(), false, &h);
            if (r.channel < 0) {
                EXPECT_EQ(0u, n);
                ++expected_ends;
            } else {
                ASSERT_EQ(40u, n);
                EXPECT_EQ(r.channel, h.channel);
                EXPECT_EQ(uint8_t(r.channel), buf[0]);  // the payload is the frame's own
            }
            EXPECT_EQ(r.current, live.current_channel());
        }
        // Each read that finds no picture reports the end once.
        EXPECT_EQ(expected_ends, ends.count);
    }
}

TEST(Live, AudioOfAnyChannelFillsTheRingAndOversizedBlocksAreSkipped) {
    std::vector<int16_t> tone(320);
    // A sawtooth of 20 samples, from -8000 up to 7200.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i % 20) * 800 - 8000);
    media::AdpcmState state;
    std::vector<uint8_t> block(4 + 160);
    // Cut to the length the encoder returns, so the frame carries exactly one block.
    block.resize(media::AdpcmEncodeBlock(tone.data(), tone.size(), &state, block.data()));
    std::vector<uint8_t> big(LiveStream::kMaxAudioBlock + 1, 0x11);
    std::vector<uint8_t> edge(LiveStream::kMaxAudioBlock, 0x11);

    LiveWriter w;
    w.Add(0, 3, block);
    w.Add(5, 3, block);  // a channel outside the mask still sounds
    w.Add(0, 3, big);
    w.Add(0, 0);
    w.Add(0, 3, edge);
    w.Add(0, 1);
    media::MemorySource src(w.bytes.data(), w.bytes.size());
    Ends ends;
    LiveStream live(src, 0x1, ends);
    std::vector<uint8_t> buf(media::kFrameBufferSize);
    // Reading stops at the first picture, so the edge block behind it is not decoded yet. A null
    // header pointer is accepted.
    ASSERT_EQ(32u, live.NextVideoFrame(buf.data(), buf.size(), false, nullptr));
    // Two blocks of 320 samples at 2 bytes each make 1280; the block one byte over the limit adds
    // nothing.
    EXPECT_EQ(2 * 320 * 2u, live.ring().count());
    std::vector<int16_t> expect(320);
    media::AdpcmDecodeBlock(block.data(), block.size(), expect.data(), expect.size());
    std::vector<int16_t> got(320);
    ASSERT_EQ(640u, live.ring().Pop(reinterpret_cast<uint8_t*>(got.data()), 640));
    EXPECT_EQ(expect, got);
    ASSERT_EQ(32u, live.NextVideoFrame(buf.data(), buf.size(), false, nullptr));
    // The Pop left 640 bytes, the second block. The largest allowed block adds 4 bytes for each
    // byte after its 4-byte header: two 4-bit codes, each becoming a 16-bit sample.
    EXPECT_EQ(640u + (LiveStream::kMaxAudioBlock - 4) * 4, live.ring().count());
    EXPECT_EQ(0, ends.count);
}

struct CatchUpCase {
    const char* name;
    std::string frames;  // K key, P dependent, A audio, X other; the stream's order
    // Counted from 0 over all frames, audio and others included.
    int delivered;       // index of the frame delivered, -1 none
};

// Ten pictures are dropped whatever their type, and then the next key is delivered. In PPPPPKPPPPK
// the key at 5 is one of the ten and the key at 10 is delivered; after nine dependents the key is
// itself the tenth, so nothing is left to show. With fifteen dependents the last five are passed
// over as well, since none is a key.
TEST(Live, CatchUpDropsTenPicturesAndResumesAtAKey) {
    const CatchUpCase cases[] = {
        {"ten dependent, then a key", "PPPPPPPPPPK", 10},
        {"keys before the tenth count as dropped", "PPPPPKPPPPK", 10},
        {"nine then a key is not enough", "PPPPPPPPPK", -1},
        {"the key after the tenth", "KKKKKKKKKKKP", 10},
        {"audio and others do not count", "AAPPXPPPPAPPPPK", 14},
        {"a later key", "PPPPPPPPPPPPPPPKPK", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveWriter w;
        for (char f : std::string(c.frames)) {
            switch (f) {
            case 'K': w.Add(1, 0); break;
            case 'P': w.Add(1, 1); break;
            case 'A': w.Add(1, 3, 164); break;
            default: w.Add(1, 4); break;
            }
        }
        media::MemorySource src(w.bytes.data(), w.bytes.size(), 100);
        Ends ends;
        LiveStream live(src, 0x2, ends);
        // Sound waiting from before the stall is dropped with the pictures.
        std::vector<uint8_t> old(640, 1);
        live.ring().Push(old.data(), old.size());
        std::vector<uint8_t> buf(media::kFrameBufferSize);
        media::FRAME_HEADER h;
        const size_t n = live.NextVideoFrame(buf.data(), buf.size(), true, &h);
        // Also empty in the case with audio among the dropped pictures, so sound met on the way is
        // not kept either.
        EXPECT_EQ(0u, live.ring().count());
        if (c.delivered < 0) {
            EXPECT_EQ(0u, n);
            EXPECT_EQ(1, ends.count);
        } else {
            ASSERT_EQ(32u, n);
            EXPECT_EQ(media::kFrameKey, h.type);
            // Tells which key was delivered, as the type alone could not.
            EXPECT_EQ(uint8_t(c.delivered), buf[2]);  // the frame's serial
            EXPECT_EQ(0, ends.count);
        }
    }
}

TEST(Live, ReadsThroughTheReceivingRing) {
    LiveWriter w;
    // A key comes every eighth frame, and the channels rotate 0 to 3, which lets the loop below
    // derive the channel from the picture count.
    for (int i = 0; i < 200; ++i) w.Add(uint8_t(i % 4), i % 8 == 0 ? 0 : 1, 500);
    ReceiveRing ring(1, 5);
    size_t fed = 0;
    Ends ends;
    LiveStream live(ring, 0xF, ends);
    std::vector<uint8_t> buf(media::kFrameBufferSize);
    int pictures = 0;
    // The receiver's side fed in odd pieces between reads; the reader never
    // sees a frame before all of it is in.
    while (fed < w.bytes.size()) {
        // 1499 does not line up with the frames, so pieces end in the middle of them.
        const size_t n = std::min<size_t>(1499, w.bytes.size() - fed);
        ASSERT_TRUE(ring.Append(w.bytes.data() + fed, n));
        fed += n;
        while (ring.count() >= ReceiveRing::kThreshold) {
            media::FRAME_HEADER h;
            ASSERT_EQ(500u, live.NextVideoFrame(buf.data(), buf.size(), false, &h));
            EXPECT_EQ(pictures % 4, h.channel);
            // 200 frames fit in the one-byte serial without a wrap, so this proves that none was
            // lost, repeated or reordered.
            EXPECT_EQ(uint8_t(pictures), buf[2]);
            ++pictures;
        }
    }
    ring.Stop();
    // What was left under the threshold goes when the stream ends: a stopped
    // ring gives nothing more, and the end is reported.
    for (;;) {
        media::FRAME_HEADER h;
        if (live.NextVideoFrame(buf.data(), buf.size(), false, &h) == 0) break;
        ++pictures;
    }
    EXPECT_EQ(1, ends.count);
    // Fewer than 1024 bytes can stay behind in the ring: at most two whole 500-byte pictures and
    // part of a third, hence 200 - 3.
    EXPECT_GE(pictures, 197);
}

}  // namespace
