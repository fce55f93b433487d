// The e-map's sizes, scale, drops and marker pictures.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/hostbook/mapmath.h"

namespace {

// The size is the largest marker X plus 270 by the largest Y plus 200, with neither maximum below
// zero and neither side above 8192. Markers at X 20 and 320 give 320 + 270 = 590; Y 7991 gives
// 8191 and 7992 just reaches the limit. The INT_MAX row needs the limit to hold without the sum
// overflowing first.
TEST(MapMath, BlankMapSize) {
  const struct {
    std::vector<TMapPoint> markers;
    int w, h;
  } cases[] = {
      {{}, 270, 200},
      {{{20, 20}, {320, 20}}, 590, 220},
      {{{40, 50}, {80, 10}}, 350, 250},
      {{{-100, -5}}, 270, 200},
      {{{100000, 7992}}, 8192, 8192},
      {{{INT_MAX, INT_MAX}}, 8192, 8192},
      {{{INT_MIN, 7991}}, 270, 8191},
  };
  for (const auto& c : cases) {
    TMapSize s = BlankMapSize(c.markers);
    EXPECT_EQ(s.Width, c.w) << c.markers.size();
    EXPECT_EQ(s.Height, c.h) << c.markers.size();
  }
}

// In the normal view the rows fit the smaller of 400 / width and 200 / height. 1600 by 600 takes
// 0.25 from its width, and 200 by 100 is enlarged by 2. Outside that view the scale is 1, and an
// empty map also keeps 1, which avoids dividing by zero.
TEST(MapMath, ScaleFitsTheNormalViewAndMarkersFollow) {
  const struct {
    int w, h;
    bool normal;
    int shownW, shownH;
    TMapPoint marker, shownMarker;
  } cases[] = {
      {1600, 600, true, 400, 150, {800, 300}, {200, 75}},
      {1600, 600, false, 1600, 600, {800, 300}, {800, 300}},
      // A blank map of no recorders: 400 / 270 would make it 296 high.
      {270, 200, true, 270, 200, {0, 0}, {0, 0}},
      {800, 400, true, 400, 200, {30, 90}, {15, 45}},
      {200, 100, true, 400, 200, {10, 10}, {20, 20}},
      {0, 0, true, 0, 0, {5, 5}, {5, 5}},
  };
  for (const auto& c : cases) {
    // One factor serves both sides and the markers, so a marker keeps its place on the picture:
    // 800, 300 at 0.25 lands on 200, 75.
    double s = MapScale(c.w, c.h, c.normal);
    EXPECT_EQ(Scaled(c.w, s), c.shownW) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.h, s), c.shownH) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.marker.X, s), c.shownMarker.X) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.marker.Y, s), c.shownMarker.Y) << c.w << "x" << c.h;
  }
}

// The furthest corner is the map's size less the marker's: 800 - 52 = 748 and 600 - 56 = 544. On
// the 40 by 40 map that difference is negative, so the lower bound of 0 must win over the upper
// one.
TEST(MapMath, DropsLandInsideTheMap) {
  const struct {
    TMapPoint dropped;
    int mapW, mapH;
    TMapPoint landed;
  } cases[] = {
      {{100, 120}, 800, 600, {100, 120}},
      {{-15, -1}, 800, 600, {0, 0}},
      {{790, 590}, 800, 600, {748, 544}},
      {{748, 544}, 800, 600, {748, 544}},
      {{30, 30}, 40, 40, {0, 0}},   // a map smaller than the marker
  };
  for (const auto& c : cases) {
    TMapPoint p = ClampDrop(c.dropped, 52, 56, c.mapW, c.mapH);
    EXPECT_EQ(p.X, c.landed.X) << c.dropped.X << "," << c.dropped.Y;
    EXPECT_EQ(p.Y, c.landed.Y) << c.dropped.X << "," << c.dropped.Y;
  }
}

// Off a channel map the two states do not matter. On one, a chan other than 1 gives ChannelUnused
// even when mon is set; with chan 1, a mon other than zero, -1 included, gives ChannelLive.
TEST(MapMath, MarkerBitmapByState) {
  const struct {
    bool channelMap;
    int chan, mon;
    TMarkerBitmap bitmap;
  } cases[] = {
      {false, 0, 0, TMarkerBitmap::Host},         {false, 1, 3, TMarkerBitmap::Host},
      {true, 1, 1, TMarkerBitmap::ChannelLive},   {true, 1, 2, TMarkerBitmap::ChannelLive},
      {true, 1, -1, TMarkerBitmap::ChannelLive},  {true, 1, 0, TMarkerBitmap::ChannelIdle},
      {true, 0, 0, TMarkerBitmap::ChannelUnused}, {true, 2, 1, TMarkerBitmap::ChannelUnused},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarkerBitmapFor(c.channelMap, c.chan, c.mon), c.bitmap) << c.channelMap << c.chan << c.mon;
}

// The room is the bitmap's width plus 20. A name wider than that makes the marker tw + 4 wide,
// while one that just fills it does not: 52 stays 52, but 69 over a room of 68 gives 73. The
// height is bh + th + 4, the text starts at bh + 2, and it is centred: (68 - 30) / 2 = 19.
TEST(MapMath, MarkerSizeFollowsTheMeasuredName) {
  const struct {
    int bw, bh, tw, th;
    int w, h, textX, textY;
  } cases[] = {
      {48, 29, 30, 13, 68, 46, 19, 31},    // a recorder
      {32, 39, 30, 13, 52, 56, 11, 41},    // a channel
      {32, 39, 52, 13, 52, 56, 0, 41},     // as wide as the room
      {32, 39, 100, 13, 104, 56, 2, 41},   // a long name: tw + 4
      {48, 29, 69, 16, 73, 49, 2, 31},
  };
  for (const auto& c : cases) {
    TMarkerLayout m = MarkerLayout(c.bw, c.bh, c.tw, c.th);
    EXPECT_EQ(m.Width, c.w) << c.tw;
    EXPECT_EQ(m.Height, c.h) << c.tw;
    EXPECT_EQ(m.TextX, c.textX) << c.tw;
    EXPECT_EQ(m.TextY, c.textY) << c.tw;
  }
}

// The shown path loses blanks and control characters at both ends, and then reads as empty if
// exactly "True" is left; "true" is kept as a path. The edited one is trimmed at its end only and
// keeps "True". Bytes such as B5 must survive at the front, which a comparison of signed chars
// with the space would break.
TEST(MapMath, MapPathsAsShownAndAsEdited) {
  const struct {
    const char* value;
    const char* shown;
    const char* edited;
  } cases[] = {
      {"True", "", "True"},
      {" True\t", "", " True"},
      {"true", "true", "true"},
      {" C:\\m\\a.bmp ", "C:\\m\\a.bmp", " C:\\m\\a.bmp"},
      {"\r\nD:\\b c.bmp\x01\x1f", "D:\\b c.bmp", "\r\nD:\\b c.bmp"},
      {"", "", ""},
      {"   ", "", ""},
      {"\xb5\xd8.bmp", "\xb5\xd8.bmp", "\xb5\xd8.bmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MapPathShown(c.value), c.shown) << c.value;
    EXPECT_EQ(MapPathTrailTrimmed(c.value), c.edited) << c.value;
  }
  // The book's own characters, as the document holds them.
  EXPECT_EQ(MapPathShown(std::wstring(L" C:\\\x5730\x56fe\\\x95e8.bmp\r\n")), L"C:\\\x5730\x56fe\\\x95e8.bmp");
  EXPECT_EQ(MapPathShown(std::wstring(L"True")), L"");
  EXPECT_EQ(MapPathTrailTrimmed(std::wstring(L" \x95e8.bmp\t")), L" \x95e8.bmp");
}

// A bitmap file: the 14-byte file header, an info header of infoSize bytes
// (40 unless told), `table` bytes of colour table or masks, then `pixels` bytes.
struct Bmp {
  // The height is signed because a negative one marks a bitmap stored top-down. The defaults alone
  // hold no pixels, so each case has to add its own.
  int32_t width = 4, height = 4;
  uint16_t bpp = 24;
  // Zero colours stands for the full table of the bit depth: 256 entries of four bytes, 1024 in
  // all, at 8 bits.
  uint32_t compression = 0, imageSize = 0, colours = 0, infoSize = 40;
  size_t table = 0, pixels = 0;
  int64_t bitsOffset = -1;   // -1: right behind the table

  // Builds the file from the fields as they are, without checking that they agree, so a case can
  // promise more in the header than the file holds.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    // Appends the low n bytes of v, lowest first, the byte order of bitmap files.
    auto put = [&](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Cases that set bitsOffset move only this number; the pixel bytes stay right behind the
    // table.
    const uint64_t off = bitsOffset >= 0 ? static_cast<uint64_t>(bitsOffset) : 14 + infoSize + table;
    put('B', 1);
    put('M', 1);
    put(14 + infoSize + table + pixels, 4);
    put(0, 4);
    put(off, 4);
    put(infoSize, 4);
    // The 12-byte core header has 16-bit sides and ends after the bit count, so it carries no
    // compression, image size or colour count.
    if (infoSize == 12) {
      put(static_cast<uint16_t>(width), 2);
      put(static_cast<uint16_t>(height), 2);
      put(1, 2);
      put(bpp, 2);
    } else {
      put(static_cast<uint32_t>(width), 4);
      // The cast keeps the bits of a negative height, so -4 is stored as FC FF FF FF.
      put(static_cast<uint32_t>(height), 4);
      put(1, 2);
      put(bpp, 2);
      put(compression, 4);
      put(imageSize, 4);
      put(0, 8);
      put(colours, 4);
      put(0, 4);
      // The fields written so far fill 40 bytes; a longer header, such as the one of 124, is
      // filled up with zeros so that the table starts where the offset says.
      b.resize(14 + infoSize, 0);
    }
    // Table, masks and pixels share one filler byte. The case with masks passes with it, so the
    // check goes by sizes and not by mask values.
    b.resize(b.size() + table + pixels, 0x5A);
    return b;
  }
};

// Each refused row breaks one promise, often by the smallest step. A row is padded to four bytes:
// 3 pixels of 24 bits take 9 bytes, stored as 12, so 47 bytes for 4 rows fail and 48 pass.
// Run-length data has no size that follows from its sides, so its imageSize is needed and must fit
// the file: 10 of 10 passes, 11 of 10 does not.
TEST(MapMath, ABitmapIsTakenOnlyWhenTheFileHoldsWhatItsHeaderPromises) {
  // Takes the bitmap by value, so each change works on a copy and rgb24 stays the same for the
  // rows that follow.
  auto with = [](Bmp b, auto change) {
    change(b);
    return b;
  };
  // 4 pixels of 3 bytes make 12, which needs no padding; with 4 rows the file is 14 + 40 + 48 =
  // 102 bytes long.
  const Bmp rgb24 = with(Bmp{}, [](Bmp& b) { b.pixels = 4 * 12; });   // rows of 12 bytes
  const struct {
    const char* name;
    Bmp bmp;
    bool ok;
  } cases[] = {
      {"24 bits, bottom-up", rgb24, true},
      {"24 bits, top-down", with(rgb24, [](Bmp& b) { b.height = -4; }), true},
      {"one row short", with(rgb24, [](Bmp& b) { b.pixels -= 12; }), false},
      {"one byte short", with(rgb24, [](Bmp& b) { b.pixels -= 1; }), false},
      {"a height that the file does not hold", with(rgb24, [](Bmp& b) { b.height = 3000; b.width = 4000; }), false},
      {"rows padded to four bytes", with(Bmp{}, [](Bmp& b) { b.width = 3; b.pixels = 4 * 12 - 1; }), false},
      {"3 wide, padded rows whole", with(Bmp{}, [](Bmp& b) { b.width = 3; b.pixels = 4 * 12; }), true},
      {"8 bits with its 256 colours", with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.table = 1024; b.pixels = 16; }), true},
      {"8 bits, colour table cut", with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.table = 1000; b.pixels = 0; }), false},
      {"8 bits with 2 colours named",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.colours = 2; b.table = 8; b.pixels = 16; }), true},
      {"more colours than 8 bits have",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.colours = 257; b.table = 1028; b.pixels = 16; }), false},
      {"1 bit", with(Bmp{}, [](Bmp& b) { b.bpp = 1; b.table = 8; b.pixels = 16; }), true},
      {"32 bits with masks", with(Bmp{}, [](Bmp& b) { b.bpp = 32; b.compression = 3; b.table = 12; b.pixels = 64; }),
       true},
      {"masks cut", with(Bmp{}, [](Bmp& b) { b.bpp = 32; b.compression = 3; b.table = 0; b.pixels = 8; }), false},
      {"masks on 24 bits", with(Bmp{}, [](Bmp& b) { b.compression = 3; b.table = 12; b.pixels = 48; }), false},
      {"run-length 8 within the file",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.compression = 1; b.table = 1024; b.imageSize = 10; b.pixels = 10; }), true},
      {"run-length 8 beyond the file",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.compression = 1; b.table = 1024; b.imageSize = 11; b.pixels = 10; }),
       false},
      {"run-length without its size",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.compression = 1; b.table = 1024; b.pixels = 10; }), false},
      {"run-length top-down",
       with(Bmp{}, [](Bmp& b) { b.bpp = 8; b.compression = 1; b.height = -4; b.table = 1024; b.imageSize = 10;
                                b.pixels = 10; }), false},
      {"a compression GDI does not draw", with(rgb24, [](Bmp& b) { b.compression = 4; }), false},
      {"core header, 24 bits", with(rgb24, [](Bmp& b) { b.infoSize = 12; }), true},
      {"core header, 8 bits with 3-byte colours",
       with(Bmp{}, [](Bmp& b) { b.infoSize = 12; b.bpp = 8; b.table = 768; b.pixels = 16; }), true},
      {"an unknown header size", with(rgb24, [](Bmp& b) { b.infoSize = 44; }), false},
      {"version 5 header", with(rgb24, [](Bmp& b) { b.infoSize = 124; }), true},
      {"pixels placed beyond the end", with(rgb24, [](Bmp& b) { b.bitsOffset = 100; }), false},
      {"pixels placed inside the header", with(rgb24, [](Bmp& b) { b.bitsOffset = 20; }), false},
      {"no width", with(rgb24, [](Bmp& b) { b.width = 0; }), false},
      {"negative width", with(rgb24, [](Bmp& b) { b.width = -4; }), false},
      {"no height", with(rgb24, [](Bmp& b) { b.height = 0; }), false},
      {"the lowest height", with(rgb24, [](Bmp& b) { b.height = INT32_MIN; }), false},
      {"a side beyond the limit", with(rgb24, [](Bmp& b) { b.width = 40000; b.height = 1; }), false},
      {"an area beyond the limit", with(rgb24, [](Bmp& b) { b.width = 30000; b.height = 30000; }), false},
      {"0 bits a pixel", with(rgb24, [](Bmp& b) { b.bpp = 0; }), false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = c.bmp.Bytes();
    TMapBitmapLayout layout;
    EXPECT_EQ(CheckMapBitmap(bytes.data(), bytes.size(), &layout), c.ok) << c.name;
    // The layout starts without values, so it is read only where the check succeeds.
    if (c.ok) {
      EXPECT_EQ(layout.Width, c.bmp.width) << c.name;
      // The height comes back with its sign, -4 for the top-down case, so a caller can still tell
      // the row order.
      EXPECT_EQ(layout.Height, c.bmp.height) << c.name;
      EXPECT_EQ(layout.InfoOffset, 14u) << c.name;
      // Holds because no accepted case sets bitsOffset. The 8-bit one with a full table gives 14 +
      // 40 + 1024 = 1078.
      EXPECT_EQ(layout.BitsOffset, 14 + c.bmp.infoSize + c.bmp.table) << c.name;
    }
  }
  std::vector<uint8_t> good = rgb24.Bytes();
  // Cuts the 102-byte file at each length from 0 to 101, through both headers and the pixels; a
  // read past the given size would go unnoticed in the result, but a success would not. A null
  // layout is accepted when only the verdict is wanted.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(CheckMapBitmap(good.data(), cut, nullptr)) << "cut at " << cut;
  // Spoils the signature only after the loop; done earlier, the cuts would be refused for it and
  // prove nothing about length.
  good[0] = 'X';
  EXPECT_FALSE(CheckMapBitmap(good.data(), good.size(), nullptr));
  // Null data with size 0 must be refused before a byte is read.
  EXPECT_FALSE(CheckMapBitmap(nullptr, 0, nullptr));
}

}  // namespace
