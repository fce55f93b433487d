// The e-map's sums, apart from the windows: how big a map is shown, where a
// marker lands, which picture it gets and how big it is drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TMapSize {
  int Width = 0, Height = 0;
};

struct TMapPoint {
  int X = 0, Y = 0;
};

// The largest side a blank map gets, whatever coordinates the book holds.
constexpr int kBlankMapSideMax = 8192;

// A map without a picture: 270 x 200 with no markers, otherwise room for
// the largest coordinates (negatives count as 0) plus 270 and 200, each side
// at most kBlankMapSideMax.
TMapSize BlankMapSize(const std::vector<TMapPoint>& markers);

// The view's scale: 1 when maximised; in the normal state the picture fits
// 400 x 200 with its aspect kept. A picture without area is not scaled.
double MapScale(int pictureWidth, int pictureHeight, bool normalState);
// A length times the scale, cut to a whole pixel.
int Scaled(int length, double scale);

// Where a dropped marker of size w x h lands on a map of mapW x mapH: within
// the map, or at 0 where the map is smaller than the marker.
TMapPoint ClampDrop(TMapPoint dropped, int w, int h, int mapW, int mapH);

enum class TMarkerBitmap { Host, ChannelLive, ChannelIdle, ChannelUnused };
// The top map's markers are recorders; a channel in use (ChannelState 1) is
// live while a window shows it.
TMarkerBitmap MarkerBitmapFor(bool channelMap, int chanState, int monState);

struct TMarkerLayout {
  int Width = 0, Height = 0;   // the whole marker
  int TextX = 0, TextY = 0;    // where the name is drawn
};
// A marker over a bitmap of bw x bh whose name measures tw x th.
TMarkerLayout MarkerLayout(int bw, int bh, int tw, int th);

// A map attribute as the settings list shows it: without blanks and control
// characters around it; "True" (what a new recorder gets) means no picture.
std::string MapPathShown(const std::string& value);
std::wstring MapPathShown(const std::wstring& value);
// The editor's path: only trailing blanks and control characters go.
std::string MapPathTrailTrimmed(const std::string& value);
std::wstring MapPathTrailTrimmed(const std::wstring& value);

// Where a map file's picture lies, once its header has been checked against
// the file's size: the header (and the colour table behind it) starts at
// InfoOffset, the pixels at BitsOffset.
struct TMapBitmapLayout {
  int Width = 0, Height = 0;   // Height as the header has it: negative rows run top-down
  size_t InfoOffset = 0;
  size_t BitsOffset = 0;
};

// The largest side and area of a map picture that is loaded.
constexpr int kMapPictureSideMax = 32767;
constexpr int64_t kMapPictureAreaMax = 64LL * 1024 * 1024;

// true when the file's bytes hold the whole bitmap its header describes: a
// known header, a colour table, and every row of pixels (or the compressed
// size it names) within the file. A header that promises more than the file
// holds, or a picture beyond the limits above, is refused.
bool CheckMapBitmap(const uint8_t* data, size_t size, TMapBitmapLayout* layout);
