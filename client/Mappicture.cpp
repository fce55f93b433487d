/*
 * Maps a bitmap file into memory for reading, checks its layout and lets GDI draw the pixels from
 * the mapping into the caller's picture. The file, the mapping and the view are closed by their
 * wrappers in the reverse order of opening, so an early return releases whatever was open by then.
 */
#include "client/Mappicture.h"

#include <cstdint>

#include "recorder/hostbook/mapmath.h"

namespace {

// CreateFileW reports failure with INVALID_HANDLE_VALUE and CreateFileMappingW with null, so
// neither value is closed.
struct TFileHandle {
  HANDLE h;
  ~TFileHandle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct TFileView {
  const void* p;
  ~TFileView() {
    if (p) UnmapViewOfFile(p);
  }
};

}  // namespace

bool LoadMapPicture(const std::wstring& path, TBitmap& picture) {
  if (path.empty()) return false;
  TFileHandle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // A file of length zero cannot be mapped, and a length beyond SIZE_MAX would be cut short by the
  // cast to size_t further down.
  if (!GetFileSizeEx(file.h, &size) || size.QuadPart <= 0 ||
      static_cast<unsigned long long>(size.QuadPart) > static_cast<unsigned long long>(SIZE_MAX))
    return false;
  TFileHandle mapping{CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (!mapping.h) return false;
  TFileView view{MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0)};
  if (!view.p) return false;
  const auto* data = static_cast<const uint8_t*>(view.p);
  // The platform's own loader trusts the header and reads past the end of
  // a file that holds less than it claims.
  TMapBitmapLayout layout;
  if (!CheckMapBitmap(data, static_cast<size_t>(size.QuadPart), &layout)) return false;
  // A negative height marks a bitmap stored from the top row down: -600 means 600 rows.
  const int rows = layout.Height < 0 ? -layout.Height : layout.Height;
  // Drawn straight into the picture: a large map is held once.
  picture.SetSize(layout.Width, rows);
  if (picture.Empty()) return false;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(data + layout.InfoOffset);
  if (StretchDIBits(picture.DC(), 0, 0, layout.Width, rows, 0, 0, layout.Width, rows, data + layout.BitsOffset, info,
                    DIB_RGB_COLORS, SRCCOPY) <= 0) {
    picture.SetSize(0, 0);
    return false;
  }
  // GDI may hold drawing calls back, so they are finished before the view goes away on return.
  GdiFlush();
  return true;
}
