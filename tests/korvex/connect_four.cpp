// Puts the first four channels of the first recorder of the host book live in
// wall windows 1 to 4 of a running Korvex, through the window menu and the
// connect dialog as an operator would. Used by the main job.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"

using namespace guidriver;

int main() {
  WindowQuery q;
  q.cls = "TMainForm";
  HWND main = WaitForWindow(q, 60000);
  if (!main) {
    std::printf("connect: no Korvex main window\n");
    return 1;
  }
  Sync(main);
  ChildQuery pq;
  pq.id = mainids::kVideoPanel;
  HWND panel = FindChild(main, pq);
  RECT pc;
  GetClientRect(panel, &pc);
  ChildQuery wq;
  wq.cls = "YarrowVideoWindow";
  const DWORD pid = ProcessOf(main);
  int connected = 0;
  for (int k = 0; k < 4; ++k) {
    // Window k's cell in the nine-window wall.
    HWND target = nullptr;
    for (HWND h : FindChildren(panel, wq)) {
      RECT r;
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
      if (IsWindowVisible(h) && r.left == (k % 3) * pc.right / 3 && r.top == (k / 3) * pc.bottom / 3) target = h;
    }
    if (!target) continue;
    MouseClick(target, 30, 30, true);
    HWND menu = WaitForPopupMenu(pid, 10000);
    if (!menu || !ChoosePopupMenuItem(menu, 0)) continue;
    WindowQuery dq;
    dq.cls = "TMonitorConnect";
    dq.pid = pid;
    HWND dlg = WaitForWindow(dq, 10000);
    if (!dlg) continue;
    ChildQuery cb;
    cb.cls = "ComboBox";
    std::vector<HWND> lists = FindChildren(dlg, cb);
    if (lists.size() != 2) continue;
    // The channel list lies over the host list.
    SelectCombo(lists[0], k);
    ChildQuery ok;
    ok.cls = "Button";
    ok.text = "OK";
    ClickAsync(FindChild(dlg, ok));
    WaitForWindowGone(dlg, 30000);
    MessageBoxInfo box;
    if (WaitForMessageBox(pid, box, 1500)) {
      std::printf("connect: window %d: %s\n", k + 1, box.text.c_str());
      PressMessageBoxButton(box, "OK");
    } else {
      ++connected;
    }
  }
  std::printf("connect: %d windows live\n", connected);
  // KX_SCREENSHOT names a file for a picture of the screen once the
  // pictures have had a few seconds to arrive.
  if (const char* shot = std::getenv("KX_SCREENSHOT")) {
    Sleep(4000);
    std::printf("connect: screenshot %s %s\n", shot, SaveScreenshot(shot) ? "written" : "failed");
  }
  return connected == 4 ? 0 : 1;
}
