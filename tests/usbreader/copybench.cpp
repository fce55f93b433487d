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

using namespace guidriver;

namespace {

constexpr char kDiskEnum[] = "System\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr char kImages[] = "SOFTWARE\\Kestrum\\Images";

bool SetValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}
bool SetText(const char* key, const char* name, const std::string& text) {
  return SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void RemoveValue(const char* key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
  RegDeleteValueA(k, name);
  RegCloseKey(k);
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

int Fail(const char* what) {
  std::fprintf(stderr, "copybench: %s\n", what);
  return 1;
}

HWND Child(HWND parent, int id) {
  ChildQuery q;
  q.id = id;
  return FindChild(parent, q);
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

  Process app = Process::Start(OwnFolder() + "Dorrak.exe");
  WindowQuery q;
  q.title = "Dorrak";
  q.pid = app.Pid();
  HWND frame = WaitForWindow(q, 30000);
  if (!frame) return Fail("Dorrak's window did not appear");
  if (!ClickToolBarButton(Child(frame, 0xE800), 32771)) return Fail("no open button");
  HWND dlg = WaitForModal(frame);
  HWND list = dlg ? Child(dlg, 1022) : nullptr;
  if (!list || !WaitUntil([&] { return !ListBoxItems(list).empty(); }, 10000) || !ClickListBoxItem(list, 0) ||
      !Click(Child(dlg, IDOK)) || !WaitForWindowGone(dlg))
    return Fail("the disk was not chosen");
  HWND files = Child(frame, 0xE901);
  if (!SelectTreeItem(Child(frame, 0xE900), {"USB disk", "Backup0"}) || !Sync(frame) ||
      !SelectListViewRow(files, 0))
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
