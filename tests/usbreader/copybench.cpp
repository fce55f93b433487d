// The copy benchmark's program (scripts/bench-dorrak-copy.sh): Dorrak copies
// one file of a backup image through its copy dialog, driven as an operator
// drives it, timed from the Start press to the box that tells the copy is
// complete, best of three; then CopyFile copies the stream file the image
// was made of, best of three.
//   dorrak_copybench IMAGE STREAM_FILE
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/usbreader/benchdisk.h"

using namespace benchdisk;
using namespace guidriver;

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "copybench: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: dorrak_copybench IMAGE STREAM_FILE");
  const std::string image = argv[1], stream = argv[2];
  const DWORD one = 1;
  if (!SetValue(kDiskEnum, "Count", REG_DWORD, &one, sizeof one) || !SetText(kDiskEnum, "0", "USBSTOR\\Bench") ||
      !SetText(kImages, "0", image))
    return Fail("cannot write the disk entries");
  const std::string mpeg = OwnFolder() + "Mpeg\\";
  testsupport::RemoveTree(mpeg);
  CreateDirectoryA(mpeg.c_str(), nullptr);

  Process app;
  HWND frame = nullptr;
  const char* error = nullptr;
  const HWND dlg = ChooseFirstDisk(app, frame, error);
  if (!dlg) return Fail(error);
  if (!Click(Child(dlg, IDOK)) || !WaitForWindowGone(dlg)) return Fail("the disk was not chosen");
  // The dialog ends at once and the disk is read behind the window: its
  // session is there to choose only once the reading is done.
  HWND files = Child(frame, 0xE901);
  if (!WaitUntil([&] { return SelectTreeItem(Child(frame, 0xE900), {"USB disk", "Backup0"}); }, 120000))
    return Fail("the disk's session never showed in the tree");
  if (!Sync(frame) || !WaitUntil([&] { return ListViewCount(files) > 0; }, 60000) || !SelectListViewRow(files, 0))
    return Fail("no file to copy");
  // Best of three, as for CopyFile below: the first copy also reads the
  // image into the system's cache.
  double dialog = 1e9;
  for (int round = 0; round < 3; ++round) {
    RECT row{};
    ListViewRowRect(files, 0, row);
    if (!ChooseFromPopupMenu(
            app.Pid(), [&] { MouseClick(files, 60, (row.top + row.bottom) / 2, true); }, 1, [] { return true; }, true))
      return Fail("no list menu");
    HWND copy = WaitForModal(frame);
    if (!copy) return Fail("no copy dialog");

    const auto start = std::chrono::steady_clock::now();
    ClickAsync(Child(copy, 3));
    MessageBoxInfo box;
    if (!WaitForMessageBox(app.Pid(), box, 1800000)) return Fail("the copy did not end");
    const double took = Seconds(start);
    std::printf("copy dialog, round %d: %.2f s\n", round + 1, took);
    if (took < dialog) dialog = took;
    PressMessageBoxButton(box, "OK");
    WaitForWindowGone(copy);
  }
  PostMessageA(frame, WM_CLOSE, 0, 0);
  if (!app.WaitExit(10000)) app.Kill();

  RemoveValue(kDiskEnum, "Count");
  RemoveValue(kDiskEnum, "0");
  RemoveValue(kImages, "0");
  const std::vector<std::string> made = testsupport::FilesIn(mpeg);
  if (made.size() != 1) return Fail("no copy was made");
  const double bytes = static_cast<double>(testsupport::ReadBytes(mpeg + made[0]).size());
  testsupport::RemoveTree(mpeg);

  // The same bytes with CopyFile, best of three, after one read that warms the cache.
  const std::string target = OwnFolder() + "copybench.mp4";
  double plain = 1e9;
  for (int i = 0; i < 4; ++i) {
    DeleteFileA(target.c_str());
    const auto t = std::chrono::steady_clock::now();
    if (!CopyFileA(stream.c_str(), target.c_str(), FALSE)) return Fail("CopyFile failed");
    if (i > 0 && Seconds(t) < plain) plain = Seconds(t);
  }
  DeleteFileA(target.c_str());
  const double mb = bytes / (1024.0 * 1024.0);
  std::printf("copy dialog: %.1f MB in %.2f s, %.1f MB/s\n", mb, dialog, mb / dialog);
  std::printf("CopyFile:    %.1f MB in %.2f s, %.1f MB/s\n", mb, plain, mb / plain);
  std::printf("ratio: %.2f of CopyFile's rate\n", plain / dialog);
  return 0;
}
