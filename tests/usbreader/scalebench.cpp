// The large-disk benchmark's program (scripts/bench-dorrak.sh): Dorrak opens
// an image of 65536 sessions, the last of them of 65536 files, driven as an
// operator drives it; timed are the tree's filling from the OK press, the
// file list's filling from the session's choice, and each sort from the
// header's click to its first row's change; then the close. While the tree
// fills and while the files are listed, a thread of the benchmark asks the
// window without pause whether it answers: the longest wait for an answer is
// the longest the window was held.
//   dorrak_scalebench IMAGE
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/guidriver.h"
#include "tests/usbreader/benchdisk.h"
#include "tools/bench/figure.h"

using namespace benchdisk;
using namespace guidriver;
using benchmark::Bound;
using benchmark::Figure;

namespace {

constexpr DWORD kHang = 600000;

int Fail(const char* what) {
  std::fprintf(stderr, "scalebench: %s\n", what);
  return 1;
}

LPARAM Ask(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 1000, &result) ? static_cast<LPARAM>(result) : 0;
}

LRESULT CALLBACK IdleProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Asks a window one WM_NULL after the other and keeps the longest wait for
// an answer since the last Begin; the same of an idle window on a thread of
// the benchmark's own tells what the machine itself held back meanwhile.
class HoldProbe {
 public:
  explicit HoldProbe(HWND window) : window_(window), idleThread_([this] { Idle(); }), thread_([this] { Run(); }) {}
  ~HoldProbe() {
    stop_ = true;
    thread_.join();
    PostMessageA(idle_, WM_QUIT, 0, 0);
    PostThreadMessageA(idleThreadId_, WM_QUIT, 0, 0);
    idleThread_.join();
  }
  void Begin() {
    std::lock_guard<std::mutex> g(lock_);
    longest_ = idleLongest_ = 0;
    from_ = std::chrono::steady_clock::now();
    at_ = 0;
  }
  // The longest hold (s), how long after Begin it ended (s), and the idle
  // window's longest wait (s).
  double Longest(double* at, double* idle) {
    std::lock_guard<std::mutex> g(lock_);
    *at = at_;
    *idle = idleLongest_;
    return longest_;
  }

 private:
  void Idle() {
    WNDCLASSA c{};
    c.lpfnWndProc = IdleProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "ScaleBenchIdle";
    RegisterClassA(&c);
    HWND w = CreateWindowA("ScaleBenchIdle", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
    {
      std::lock_guard<std::mutex> g(lock_);
      idleThreadId_ = GetCurrentThreadId();
      idle_ = w;
    }
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(w);
  }
  double Look(HWND w) {
    const auto sent = std::chrono::steady_clock::now();
    DWORD_PTR r = 0;
    SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, kHang, &r);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  }
  void Run() {
    while (!stop_) {
      const auto sent = std::chrono::steady_clock::now();
      const double took = Look(window_);
      HWND idle = nullptr;
      {
        std::lock_guard<std::mutex> g(lock_);
        idle = idle_;
      }
      const double idleTook = idle ? Look(idle) : 0;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (sent >= from_ && took > longest_) {
          longest_ = took;
          at_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - from_).count() - idleTook;
        }
        if (sent >= from_ && idleTook > idleLongest_) idleLongest_ = idleTook;
      }
      Sleep(1);
    }
  }
  HWND window_;
  HWND idle_ = nullptr;
  DWORD idleThreadId_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::chrono::steady_clock::time_point from_ = std::chrono::steady_clock::now();
  double longest_ = 0, at_ = 0, idleLongest_ = 0;
  std::thread idleThread_, thread_;
};

void HoldFigure(HoldProbe& probe, const std::string& what, const std::string& from) {
  double at = 0, idle = 0;
  const double longest = probe.Longest(&at, &idle);
  Figure(("longest hold of the window " + what).c_str(), longest * 1000, "ms", Bound::kAtMost, 100, 0);
  benchmark::Info(("  it ended, s after " + from).c_str(), at, "s");
  benchmark::Info("  an idle window's longest wait meanwhile (the machine's own)", idle * 1000, "ms", 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: dorrak_scalebench IMAGE");
  const DWORD one = 1;
  if (!SetValue(kDiskEnum, "Count", REG_DWORD, &one, sizeof one) || !SetText(kDiskEnum, "0", "USBSTOR\\Bench") ||
      !SetText(kImages, "0", argv[1]))
    return Fail("cannot write the disk entries");

  // What the disk library alone takes to read the image, for comparison:
  // the program cannot show the sessions before it has them.
  if (HMODULE lib = LoadLibraryA((OwnFolder() + "Kestrum.dll").c_str())) {
    auto open = reinterpret_cast<void*(__cdecl*)(int)>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(1))));
    auto close = reinterpret_cast<void(__cdecl*)(void*)>(reinterpret_cast<void*>(GetProcAddress(lib, MAKEINTRESOURCEA(4))));
    if (open && close) {
      const auto from = std::chrono::steady_clock::now();
      void* disk = open(0);
      benchmark::Info("the disk library's own open of the image", Seconds(from), "s");
      if (disk) close(disk);
    }
    FreeLibrary(lib);
  }
  Process app;
  HWND frame = nullptr;
  const char* error = nullptr;
  const HWND dlg = ChooseFirstDisk(app, frame, error);
  if (!dlg) return Fail(error);
  const HWND tree = Child(frame, 0xE900), list = Child(frame, 0xE901);
  HoldProbe probe(frame);
  auto start = std::chrono::steady_clock::now();
  probe.Begin();
  ClickAsync(Child(dlg, IDOK));
  if (!WaitForWindowGone(dlg, kHang)) return Fail("the device dialog never went");
  Figure("device dialog gone after OK", Seconds(start), "s", Bound::kAtMost, 1);
  if (!WaitUntil([&] { return Ask(tree, TVM_GETCOUNT, 0, 0) == 65537; }, kHang))
    return Fail("the tree never held 65536 sessions");
  Figure("open, 65536 sessions shown", Seconds(start), "s", Bound::kAtMost, 2);
  // The last slice's answer is in once the window answers again.
  Sync(frame, static_cast<int>(kHang));
  HoldFigure(probe, "while the tree fills", "OK");

  const LPARAM last = Ask(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0);
  start = std::chrono::steady_clock::now();
  probe.Begin();
  PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, last);
  if (!WaitUntil([&] { return ListViewCount(list) == 65536; }, kHang)) return Fail("the list never held 65536 files");
  Figure("65536 files shown", Seconds(start), "s", Bound::kAtMost, 2);
  Sync(frame, static_cast<int>(kHang));
  HoldFigure(probe, "while the files are listed", "the session's choice");

  struct Sort {
    int column;
    const char* what;
  };
  // A sort runs on the window thread: it is over when the list answers
  // again after the click. The first row is checked where a sort moves it.
  const std::vector<std::string> first = ListViewRow(list, 0);
  for (const Sort& s : {Sort{2, "by start"}, Sort{2, "by start, reversed"}, Sort{1, "by channel"},
                        Sort{0, "by number"}}) {
    start = std::chrono::steady_clock::now();
    ClickListViewHeader(list, s.column);
    if (!WaitUntil([&] { return Sync(list, 1000); }, kHang)) return Fail("the list never answered after a sort");
    const double took = Seconds(start);
    Figure(("sort of 65536 files " + std::string(s.what)).c_str(), took, "s", Bound::kAtMost, 1);
    if (s.column == 2 && std::string(s.what).find("reversed") != std::string::npos && ListViewRow(list, 0) == first)
      return Fail("the reversed sort left the first row in place");
  }
  if (ListViewRow(list, 0) != first) return Fail("sorting by number did not restore the file order");
  start = std::chrono::steady_clock::now();
  PostMessageA(frame, WM_CLOSE, 0, 0);
  if (!app.WaitExit(kHang)) {
    app.Kill();
    return Fail("Dorrak did not close");
  }
  Figure("close", Seconds(start), "s", Bound::kAtMost, 1);
  return benchmark::Missed() ? 3 : 0;
}
