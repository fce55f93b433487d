/*
 * Works out map sizes, marker positions, marker pictures and path texts from plain values, and
 * checks a bitmap's header before anyone uses its pixels. Everything here is a function of its
 * arguments, with no state kept between calls and no order needed. The path functions share
 * templates, so narrow and wide strings are trimmed by the same rule. CheckMapBitmap works through
 * the header in stages, and each stage's bounds check makes the reads and sums of the next one
 * valid.
 */
#include "recorder/hostbook/mapmath.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr int kBlankWidth = 270, kBlankHeight = 200;
constexpr int kFitWidth = 400, kFitHeight = 200;

// The sum is made in 64 bits so a coordinate near the int limit cannot overflow before the cap:
// 500 with room 270 gives 770, while 8000 gives 8192.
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
  // Width is tried first and height takes over if it still overflows: 800 x 600 starts at 0.5,
  // which leaves 300 rows, so the scale becomes 200 / 600. A small picture is enlarged.
  if (pictureHeight * s > kFitHeight) s = static_cast<double>(kFitHeight) / pictureHeight;
  return s;
}

int Scaled(int length, double scale) { return static_cast<int>(length * scale); }

TMapPoint ClampDrop(TMapPoint dropped, int w, int h, int mapW, int mapH) {
  // The upper limit is applied before the 0, so a negative limit, from a marker larger than the
  // map, ends at 0.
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
  // A bitmap 32 wide gives 52; a name of 60 widens that to 64 and starts at 2, a name of 40 leaves
  // it and starts at 6.
  if (tw > m.Width) m.Width = tw + 4;
  m.Height = bh + th + 4;
  m.TextX = (m.Width - tw) / 2;
  m.TextY = bh + 2;
  return m;
}

namespace {

template <typename Char>
bool Blank(Char c) {
  // Going through the unsigned type keeps bytes from 0x80 up, negative where char is signed, from
  // counting as blanks.
  return static_cast<uint32_t>(static_cast<typename std::make_unsigned<Char>::type>(c)) <= 32;
}

template <typename Text>
Text TrailTrimmed(const Text& value) {
  size_t e = value.size();
  while (e > 0 && Blank(value[e - 1])) --e;
  return value.substr(0, e);
}

template <typename Text>
Text Shown(const Text& value, const Text& none) {
  Text t = TrailTrimmed(value);
  size_t b = 0;
  while (b < t.size() && Blank(t[b])) ++b;
  t.erase(0, b);
  return t == none ? Text() : t;
}

// Both readers assemble little-endian values byte by byte, so the data needs no alignment.
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

}  // namespace

std::string MapPathTrailTrimmed(const std::string& value) { return TrailTrimmed(value); }
std::wstring MapPathTrailTrimmed(const std::wstring& value) { return TrailTrimmed(value); }
std::string MapPathShown(const std::string& value) { return Shown(value, std::string("True")); }
std::wstring MapPathShown(const std::wstring& value) { return Shown(value, std::wstring(L"True")); }

bool CheckMapBitmap(const uint8_t* data, size_t size, TMapBitmapLayout* layout) {
  constexpr size_t kFileHeader = 14;
  // 14 + 12 bytes is the smallest header accepted, so the size field and all the fields of the
  // 12-byte form can be read after this.
  if (!data || size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M') return false;
  const uint64_t fileSize = size;
  const uint64_t bitsOffset = U32(data + 10);
  const uint64_t infoSize = U32(data + kFileHeader);
  const uint8_t* info = data + kFileHeader;
  const bool core = infoSize == 12;
  if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) return false;
  // From here the whole info header is in the buffer, which the reads up to offset 32 of the
  // longer forms rely on.
  if (kFileHeader + infoSize > fileSize) return false;

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bpp = 0, compression = 0, imageSize = 0, colours = 0;
  if (core) {
    width = U16(info + 4);
    height = U16(info + 6);
    planes = U16(info + 8);
    bpp = U16(info + 10);
  } else {
    width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    planes = U16(info + 12);
    bpp = U16(info + 14);
    compression = U32(info + 16);
    imageSize = U32(info + 20);
    colours = U32(info + 32);
  }
  // Negating in 64 bits is defined even for the lowest 32-bit height.
  const int64_t rows = height < 0 ? -height : height;
  if (planes != 1 || width <= 0 || rows == 0 || width > kMapPictureSideMax || rows > kMapPictureSideMax ||
      width * rows > kMapPictureAreaMax)
    return false;

  enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };
  bool rle = false;
  switch (compression) {
    case kRgb:
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
      break;
    case kRle8:
    case kRle4:
      // Compressed rows only run bottom-up.
      if (bpp != (compression == kRle8 ? 8u : 4u) || height < 0) return false;
      rle = true;
      break;
    case kBitFields:
      if (bpp != 16 && bpp != 32) return false;
      break;
    default:
      return false;
  }

  // The colour masks of a plain info header follow it; the longer headers hold them.
  uint64_t table = kFileHeader + infoSize + (compression == kBitFields && infoSize == 40 ? 12 : 0);
  if (bpp <= 8) {
    const uint64_t most = 1ull << bpp;
    // A colour count of 0 means the full table: at 8 bits that is 256 entries, or 1024 bytes of 4
    // each.
    const uint64_t entries = colours == 0 ? most : colours;
    if (entries > most) return false;
    table += entries * (core ? 3 : 4);
  } else {
    table += static_cast<uint64_t>(colours) * 4;
  }
  if (table > fileSize || bitsOffset < kFileHeader + infoSize || bitsOffset > fileSize) return false;

  // Uncompressed rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, rounded up to 8
  // words, or 32 bytes.
  const uint64_t pixels = rle ? imageSize
                              : ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4 * static_cast<uint64_t>(rows);
  if ((rle && imageSize == 0) || bitsOffset + pixels > fileSize) return false;

  if (layout) {
    layout->Width = static_cast<int>(width);
    layout->Height = static_cast<int>(height);
    layout->InfoOffset = kFileHeader;
    layout->BitsOffset = static_cast<size_t>(bitsOffset);
  }
  return true;
}
