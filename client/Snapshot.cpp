#include "client/Snapshot.h"

#include <cstdio>
#include <string>

#include "client/Channelinfo.h"
#include "client/Wall.h"
#include "outside/yarrow/yarrow.h"
#include "ui/ui.h"

namespace {

// Creates the file and lets the player write the picture into it.
bool WriteSnapshot(int w, const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const _CHANNEL_INFO* c = GetChannelInfo(w);
  if (c && c->playerHandle >= 0) YarrowerSendCommand(c->playerHandle, kCmdSnapshot, reinterpret_cast<INT_PTR>(f));
  CloseHandle(f);
  return true;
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
  if (!WriteSnapshot(w, ui::ProgramFolder() + "Picture\\" + name))
    ui::MessageBoxById("IDM_M71", "IDM_TITLE_ERROR", MB_OK | MB_ICONERROR);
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
