#include "client/Snapshot.h"

#include <cstdio>
#include <string>

#include "base/outfile.h"
#include "client/Channelinfo.h"
#include "client/Wall.h"
#include "outside/yarrow/yarrow.h"
#include "ui/ui.h"

namespace {

// True when the file holds one whole BMP: its header says the file's size.
bool HoldsWholeBmp(base::OutputFile& file) {
  const int64_t size = file.Length();
  unsigned char head[6] = {};
  DWORD got = 0;
  LARGE_INTEGER start{};
  if (size < 54 || !SetFilePointerEx(file.handle(), start, nullptr, FILE_BEGIN) ||
      !ReadFile(file.handle(), head, sizeof head, &got, nullptr) || got != sizeof head)
    return false;
  const uint32_t said = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 | uint32_t(head[5]) << 24;
  return head[0] == 'B' && head[1] == 'M' && said == uint64_t(size);
}

// Lets the player write the picture into a file of its own name, which takes
// the picture's name once it holds the whole picture: a full disk leaves no
// empty or cut picture.
bool WriteSnapshot(int w, const std::string& path) {
  base::WholeFile f;
  if (!f.Create(path)) return false;
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->playerHandle < 0) return false;
  YarrowerSendCommand(c->playerHandle, kCmdSnapshot, reinterpret_cast<INT_PTR>(f.file().handle()));
  return HoldsWholeBmp(f.file()) && f.Keep();
}

}  // namespace

SYSTEMTIME PlayerTime(int w) {
  SYSTEMTIME t{};
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  const int handle = c ? c->playerHandle : -1;
  const uint32_t seconds = static_cast<uint32_t>(YarrowerSendCommand(handle, kCmdPlayTime, 0));
  media::LOCAL_DATE d{};
  media::LOCAL_TIME tm{};
  NetLongToTime(seconds, &d, &tm);
  t.wYear = d.year;
  t.wMonth = d.month;
  t.wDay = d.day;
  t.wHour = tm.hour;
  t.wMinute = tm.minute;
  t.wSecond = tm.second;
  return t;
}

void TakeSnapshot() {
  const int w = FocusWindow;
  const SYSTEMTIME t = PlayerTime(w);
  char name[64];
  std::snprintf(name, sizeof name, "%d%02d%02d-%02d%02d%02d.bmp", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  if (!WriteSnapshot(w, ui::ProgramFolder() + "Picture\\" + name)) ui::ShowBoxById(ui::BoxKind::Error, "IDM_M71");
}

void OnSnapshotRequest(WPARAM wParam) {
  // The platform sends the same number with 0 for its own purposes.
  if (wParam < 1 || wParam > kWindowSlots) return;
  const int w = static_cast<int>(wParam) - 1;
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || Unopened(Wall().StateOf(w))) return;
  const SYSTEMTIME t = PlayerTime(w);
  char name[64];
  std::snprintf(name, sizeof name, "%d_%d%02d%02d-%02d%02d%02d.bmp", w, t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  WriteSnapshot(w, ui::ProgramFolder() + "Picture\\" + name);
}
