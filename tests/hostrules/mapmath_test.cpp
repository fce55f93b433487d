// The e-map's sizes, scale, drops and marker pictures.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "recorder/hostbook/mapmath.h"

namespace {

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
    double s = MapScale(c.w, c.h, c.normal);
    EXPECT_EQ(Scaled(c.w, s), c.shownW) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.h, s), c.shownH) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.marker.X, s), c.shownMarker.X) << c.w << "x" << c.h;
    EXPECT_EQ(Scaled(c.marker.Y, s), c.shownMarker.Y) << c.w << "x" << c.h;
  }
}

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
}

}  // namespace
