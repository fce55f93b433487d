// The alarm centre benchmark's hands inside wine: opens Sentova's information
// window from its tray menu as the operator does, and measures how long the
// window takes to answer while a flood comes in.
//   sentova_benchprobe show
//   sentova_benchprobe hide       (its close button's way: back to the tray)
//   sentova_benchprobe ack        (a press on the tray icon ends the alarm)
//   sentova_benchprobe showing TEXT   (waits until a ticker line of the shown window holds TEXT)
//   sentova_benchprobe answer MILLISECONDS
//   sentova_benchprobe listed CAPTION MILLISECONDS   (waits for the recorder list's row; prints when it came,
//                                                     in seconds since 1970, as the host's clock)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/driver/guidriver.h"

namespace {

constexpr UINT kTrayCallback = WM_APP + 0x110;
constexpr int kShowItem = 1;

HWND Find(const char* cls) {
  guidriver::WindowQuery q;
  q.cls = cls;
  q.visibleOnly = false;
  return guidriver::WaitForWindow(q, 30000);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const HWND tray = Find("TTrayIconWindow");
  const HWND info = Find("TFmAlarmInfo");
  if (!tray || !info) {
    std::printf("no Sentova window\n");
    return 1;
  }
  if (what == "show") {
    DWORD pid = 0;
    GetWindowThreadProcessId(tray, &pid);
    const bool shown = guidriver::ChooseFromPopupMenu(
        pid, [&] { PostMessageA(tray, kTrayCallback, 0, WM_LBUTTONUP); }, kShowItem,
        [&] { return IsWindowVisible(info) != FALSE; }, true);
    std::printf(shown ? "shown\n" : "not shown\n");
    return shown ? 0 : 1;
  }
  if (what == "hide") {
    PostMessageA(info, WM_CLOSE, 0, 0);
    const bool hidden = guidriver::WaitUntil([&] { return IsWindowVisible(info) == FALSE; }, 30000);
    std::printf(hidden ? "hidden\n" : "not hidden\n");
    return hidden ? 0 : 1;
  }
  if (what == "ack") {
    PostMessageA(tray, kTrayCallback, 0, WM_LBUTTONDOWN);
    const bool taken = guidriver::WaitForPostedTaken(info);
    std::printf(taken ? "acknowledged\n" : "no answer\n");
    return taken ? 0 : 1;
  }
  if (what == "showing" && argc > 2) {
    const std::string text = argv[2];
    guidriver::ChildQuery q;
    q.cls = "Static";
    const bool seen = guidriver::WaitUntil([&] {
      for (HWND l : guidriver::FindChildren(info, q))
        if (guidriver::GetText(l).find(text) != std::string::npos) return true;
      return false;
    }, 300000);
    std::printf(seen ? "seen\n" : "not seen\n");
    return seen ? 0 : 1;
  }
  if (what == "listed" && argc > 3) {
    const std::string caption = argv[2];
    HWND list = nullptr;
    for (HWND v : guidriver::FindChildren(info, [] {
           guidriver::ChildQuery q;
           q.cls = "SysListView32";
           return q;
         }()))
      if (guidriver::ClassOf(GetParent(v)) == "Button") list = v;
    if (!list) {
      std::printf("no recorder list\n");
      return 1;
    }
    const DWORD total = DWORD(std::atoi(argv[3]));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < total) {
      // New rows come last: looked for from the end.
      for (int row = guidriver::ListViewCount(list) - 1; row >= 0; --row)
        if (guidriver::ListViewRow(list, row) == std::vector<std::string>{caption}) {
          FILETIME t;
          GetSystemTimeAsFileTime(&t);
          const uint64_t since1601 = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
          std::printf("listed %.3f\n", double(since1601 - 116444736000000000ULL) / 1e7);
          return 0;
        }
      // Looked at every 50 ms: the probe must not be the window's load.
      Sleep(50);
    }
    std::printf("not listed\n");
    return 1;
  }
  if (what == "answer" && argc > 2) {
    const DWORD total = DWORD(std::atoi(argv[2]));
    std::vector<DWORD> times;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < total) {
      const DWORD asked = GetTickCount();
      DWORD_PTR r = 0;
      if (!SendMessageTimeoutA(info, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r)) {
        std::printf("no answer\n");
        return 1;
      }
      times.push_back(GetTickCount() - asked);
      // A question every 10 ms at most: the probe itself must not be the load.
      if (times.back() < 10) Sleep(10 - times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("answers %zu median %lu p99 %lu slowest %lu\n", times.size(),
                static_cast<unsigned long>(times[times.size() / 2]),
                static_cast<unsigned long>(times[times.size() * 99 / 100]), static_cast<unsigned long>(times.back()));
    return 0;
  }
  std::printf("usage: sentova_benchprobe show | hide | ack | showing TEXT | answer MILLISECONDS | listed CAPTION MILLISECONDS\n");
  return 2;
}
