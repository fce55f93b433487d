// The large-disk benchmark's program (scripts/bench-dorrak.sh): Dorrak opens
// an image of 65536 sessions, the last of them of 65536 files, driven as an
// operator drives it; timed are the tree's filling from the OK press, the
// file list's filling from the session's choice, and each sort from the
// header's click to its first row's change; then the close.
//   dorrak_scalebench IMAGE
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>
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
  auto start = std::chrono::steady_clock::now();
  ClickAsync(Child(dlg, IDOK));
  if (!WaitForWindowGone(dlg, kHang)) return Fail("the device dialog never went");
  Figure("device dialog gone after OK", Seconds(start), "s", Bound::kAtMost, 1);
  if (!WaitUntil([&] { return Ask(tree, TVM_GETCOUNT, 0, 0) == 65537; }, kHang))
    return Fail("the tree never held 65536 sessions");
  Figure("open, 65536 sessions shown", Seconds(start), "s", Bound::kAtMost, 2);

  const LPARAM last = Ask(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0);
  start = std::chrono::steady_clock::now();
  PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, last);
  if (!WaitUntil([&] { return ListViewCount(list) == 65536; }, kHang)) return Fail("the list never held 65536 files");
  Figure("65536 files shown", Seconds(start), "s", Bound::kAtMost, 2);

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
