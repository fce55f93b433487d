// Real pointer input: wine's cursor moved and its buttons pressed through
// SendInput, as the test display's mouse would.
#include "tests/driver/guidriver.h"
#include "ui/uistate.h"

#include <vector>

namespace guidriver {

namespace {

POINT ToScreen(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

// Absolute coordinates are in 1/65536 of the primary screen; rounding up
// makes the system's truncation land on the pixel asked for.
LONG Normalised(LONG v, int size) {
  if (size <= 1) return 0;
  if (v < 0) v = 0;
  if (v >= size) v = size - 1;
  return static_cast<LONG>((static_cast<long long>(v) * 65536 + size - 1) / size);
}

bool Send(DWORD flags, POINT screen) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in.mi.dx = Normalised(screen.x, GetSystemMetrics(SM_CXSCREEN));
  in.mi.dy = Normalised(screen.y, GetSystemMetrics(SM_CYSCREEN));
  return SendInput(1, &in, sizeof in) == 1;
}

HWND FormOf(HWND w) {
  HWND root = GetAncestor(w, GA_ROOT);
  return root ? root : w;
}

bool SendAndWait(HWND w, DWORD flags, int x, int y, int timeoutMs) {
  if (!Send(flags, ToScreen(w, x, y))) return false;
  return WaitForInputTaken(FormOf(w), timeoutMs);
}

}  // namespace

bool WaitForInputTaken(HWND form, int timeoutMs) {
  // The input is in the thread's queue once SendInput returned. It is taken
  // after every posted message, so first wait until none of it waits, then
  // for a mark posted behind it: handled once the thread looked again. A
  // form the input closed has taken it.
  const bool drained = WaitUntil(
      [&] {
        if (!IsWindow(form)) return true;
        DWORD_PTR r = 0;
        return AskUi(form, ui::kAskInputWaiting, 0, 1000, &r) && r == 0;
      },
      timeoutMs);
  return drained && (!IsWindow(form) || WaitForPostedTaken(form, timeoutMs) || !IsWindow(form));
}

bool BringToFront(HWND w, int timeoutMs) {
  // Wine's window manager may hand the activation on a moment later, or take
  // it back, so ask again until it is there. Windows of the calling thread
  // (a test's own) take their activation through its messages.
  return WaitUntil(
      [&] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (GetForegroundWindow() == w) return true;
        SetForegroundWindow(w);
        return false;
      },
      timeoutMs);
}

bool RealKeys(HWND form, std::initializer_list<WORD> keys, int timeoutMs) {
  form = FormOf(form);
  if (!BringToFront(form, timeoutMs)) return false;
  std::vector<INPUT> in;
  auto key = [&](WORD vk, DWORD flags) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = flags;
    in.push_back(i);
  };
  for (WORD vk : keys) key(vk, 0);
  for (auto it = keys.end(); it != keys.begin();) key(*--it, KEYEVENTF_KEYUP);
  if (SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) != in.size()) return false;
  return WaitForInputTaken(form, timeoutMs);
}

bool RealMouseMove(HWND w, int x, int y, int timeoutMs) { return SendAndWait(w, 0, x, y, timeoutMs); }

bool RealMouseDown(HWND w, int x, int y, bool right, int timeoutMs) {
  // The pointer gets there first, then the button goes down where it is.
  return RealMouseMove(w, x, y, timeoutMs) &&
         SendAndWait(w, right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, x, y, timeoutMs);
}

bool RealMouseUp(HWND w, int x, int y, bool right, int timeoutMs) {
  return SendAndWait(w, right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, x, y, timeoutMs);
}

bool RealClick(HWND w, int x, int y, bool right, int timeoutMs) {
  return RealMouseDown(w, x, y, right, timeoutMs) && RealMouseUp(w, x, y, right, timeoutMs);
}

bool RealDoubleClickPress(HWND w, int x, int y, int timeoutMs) {
  if (!RealMouseMove(w, x, y, timeoutMs)) return false;
  // One SendInput: the three are stamped together, so the second press falls
  // within the double-click time however long the program takes them.
  const POINT at = ToScreen(w, x, y);
  std::vector<INPUT> in;
  for (DWORD flags : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN}) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    i.mi.dx = Normalised(at.x, GetSystemMetrics(SM_CXSCREEN));
    i.mi.dy = Normalised(at.y, GetSystemMetrics(SM_CYSCREEN));
    in.push_back(i);
  }
  if (SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) != in.size()) return false;
  return WaitForInputTaken(FormOf(w), timeoutMs);
}

bool RealClickForeign(HWND w, int x, int y) {
  const POINT at = ToScreen(w, x, y);
  return Send(0, at) && Send(MOUSEEVENTF_LEFTDOWN, at) && Send(MOUSEEVENTF_LEFTUP, at);
}

bool RealDrag(HWND w, POINT from, POINT to, int steps, int timeoutMs) {
  if (steps < 1) steps = 1;
  if (!RealMouseDown(w, from.x, from.y, false, timeoutMs)) return false;
  for (int i = 1; i <= steps; ++i) {
    const int x = from.x + (to.x - from.x) * i / steps;
    const int y = from.y + (to.y - from.y) * i / steps;
    if (!RealMouseMove(w, x, y, timeoutMs)) return false;
  }
  return RealMouseUp(w, to.x, to.y, false, timeoutMs);
}

POINT PointerIn(HWND w) {
  // Wine answers GetCursorPos from its own record of the pointer only within
  // 100 ms of the pointer's last input; later it asks X. X's pointer does not
  // follow input one program sends while another one confines the pointer:
  // the confining program holds X's pointer grab, so the sender may not warp
  // it. A move by nothing renews wine's record, and a reading taken within
  // that time is wine's.
  POINT p{};
  for (int tries = 0; tries < 50; ++tries) {
    const DWORD before = GetTickCount();
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    if (SendInput(1, &in, sizeof in) != 1 || !GetCursorPos(&p)) break;
    if (GetTickCount() - before < 50) break;
  }
  ScreenToClient(w, &p);
  return p;
}

HWND CaptureOf(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return nullptr;
  return info.hwndCapture;
}

RECT PointerConfinement() {
  RECT r{};
  GetClipCursor(&r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace guidriver
