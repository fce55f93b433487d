#include "recorder/hostbook/mapmath.h"

#include <algorithm>

namespace {

constexpr int kBlankWidth = 270, kBlankHeight = 200;
constexpr int kFitWidth = 400, kFitHeight = 200;

int BlankSide(long long largest, int room) {
  long long side = std::max(0LL, largest) + room;
  return static_cast<int>(std::min<long long>(side, kBlankMapSideMax));
}

}  // namespace

TMapSize BlankMapSize(const std::vector<TMapPoint>& markers) {
  if (markers.empty()) return {kBlankWidth, kBlankHeight};
  long long x = 0, y = 0;
  for (const TMapPoint& p : markers) {
    x = std::max<long long>(x, p.X);
    y = std::max<long long>(y, p.Y);
  }
  return {BlankSide(x, kBlankWidth), BlankSide(y, kBlankHeight)};
}

double MapScale(int pictureWidth, int pictureHeight, bool normalState) {
  if (!normalState || pictureWidth <= 0 || pictureHeight <= 0) return 1.0;
  double s = static_cast<double>(kFitWidth) / pictureWidth;
  if (pictureHeight * s > kFitHeight) s = static_cast<double>(kFitHeight) / pictureHeight;
  return s;
}

int Scaled(int length, double scale) { return static_cast<int>(length * scale); }

TMapPoint ClampDrop(TMapPoint dropped, int w, int h, int mapW, int mapH) {
  auto clamp = [](int v, int high) { return std::max(0, std::min(v, high)); };
  return {clamp(dropped.X, mapW - w), clamp(dropped.Y, mapH - h)};
}

TMarkerBitmap MarkerBitmapFor(bool channelMap, int chanState, int monState) {
  if (!channelMap) return TMarkerBitmap::Host;
  if (chanState != 1) return TMarkerBitmap::ChannelUnused;
  return monState != 0 ? TMarkerBitmap::ChannelLive : TMarkerBitmap::ChannelIdle;
}

TMarkerLayout MarkerLayout(int bw, int bh, int tw, int th) {
  TMarkerLayout m;
  m.Width = bw + 20;
  if (tw > m.Width) m.Width = tw + 4;
  m.Height = bh + th + 4;
  m.TextX = (m.Width - tw) / 2;
  m.TextY = bh + 2;
  return m;
}

namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string MapPathTrailTrimmed(const std::string& value) {
  size_t e = value.size();
  while (e > 0 && Blank(value[e - 1])) --e;
  return value.substr(0, e);
}

std::string MapPathShown(const std::string& value) {
  std::string t = MapPathTrailTrimmed(value);
  size_t b = 0;
  while (b < t.size() && Blank(t[b])) ++b;
  t.erase(0, b);
  return t == "True" ? std::string() : t;
}
