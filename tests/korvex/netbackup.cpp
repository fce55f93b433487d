#include "tests/korvex/netbackup.h"

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "client/Downids.h"
#include "client/Mainids.h"
#include "tests/support/files.h"

using namespace guidriver;
using namespace testsupport;

namespace korvextest {

namespace {
constexpr int kWaitMs = kRecsimWaitMs;
}  // namespace

void NetBackupSession::TearDown() {
  KorvexSession::TearDown();
  if (!downFolder_.empty()) {
    for (const std::string& name : FolderFiles()) DeleteFileA((downFolder_ + "\\" + name).c_str());
    RemoveDirectoryA(downFolder_.c_str());
  }
}

void NetBackupSession::MakeDownloadFolder() {
  static int serial = 0;
  // A folder at the top of the drive: the folder chooser reaches it from its tree.
  downFolder_ = "C:\\kx-backup-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  ASSERT_TRUE(CreateDirectoryA(downFolder_.c_str(), nullptr));
}

std::vector<std::string> NetBackupSession::FolderFiles() { return FilesIn(downFolder_); }

HWND NetBackupSession::DlgCtl(int id) {
  ChildQuery q;
  q.id = id;
  return FindChild(dlg_, q);
}

void NetBackupSession::OpenDialog() {
  HWND btn = Ctl(mainids::kNetBackupBtn);
  ASSERT_NE(btn, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(btn); }, kWaitMs)) << "network backup not enabled";
  RECT r;
  GetClientRect(btn, &r);
  MouseClick(btn, r.right / 2, r.bottom / 2);
  WindowQuery q;
  q.cls = "TFormDown";
  q.pid = app_.Pid();
  dlg_ = WaitForWindow(q, kWaitMs);
  ASSERT_NE(dlg_, nullptr) << "no network backup dialog";
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(GetText(dlg_), English("ID_DOWN_C"));
}

// The start goes back by a year (as a user steps the picker's year down), so
// the search from then to now finds every recording. Another program's
// window may take the focus between the clicks and the keys, which then
// leave the year as it was: the operator sees that and steps it again.
void NetBackupSession::SearchAll(size_t want) {
  HWND date = DlgCtl(downids::kDateBegin);
  ASSERT_NE(date, nullptr);
  SYSTEMTIME now;
  GetLocalTime(&now);
  auto yearBack = [&] {
    SYSTEMTIME t;
    return DateTimePickerTime(date, &t) && t.wYear + 1 == now.wYear;
  };
  for (int attempt = 0; attempt < 3 && !yearBack(); ++attempt) {
    // Real clicks: the first activates the dialog, the second gives the
    // picker the focus, which it needs before it takes keys.
    const RECT r = ScreenRect(date);
    const int x = 8, y = (r.bottom - r.top) / 2;
    ASSERT_TRUE(RealClick(date, x, y));
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dlg_; }, kWaitMs));
    ASSERT_TRUE(RealClick(date, x, y));
    ASSERT_TRUE(WaitForFocus(date, kWaitMs)) << "the picker has no focus";
    PressKey(date, VK_RIGHT);
    PressKey(date, VK_RIGHT);
    PressKey(date, VK_DOWN);
  }
  ASSERT_TRUE(yearBack()) << "the start date did not go back a year";
  ASSERT_TRUE(Sync(dlg_));
  // Posted: the search answers on the dialog's own thread, which a loaded
  // machine keeps past a click's wait; the rows are what is waited for.
  ClickAsync(DlgCtl(downids::kSearch));
  HWND lv = DlgCtl(downids::kListView);
  ASSERT_TRUE(WaitUntil([&] { return ListViewRows(lv).size() == want; }, kWaitMs))
      << ListViewRows(lv).size() << " rows";
}

// The folder chooser, driven as the operator would: the folder is selected
// in it and OK pressed.
void NetBackupSession::ChooseFolder() {
  ClickAsync(DlgCtl(downids::kSelectDir));
  WindowQuery q;
  q.cls = "#32770";
  q.pid = app_.Pid();
  HWND browse = WaitForWindow(q, kWaitMs);
  ASSERT_NE(browse, nullptr) << "no folder chooser";
  HANDLE proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, app_.Pid());
  ASSERT_NE(proc, nullptr);
  void* mem = VirtualAllocEx(proc, nullptr, MAX_PATH, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(mem, nullptr);
  SIZE_T done = 0;
  WriteProcessMemory(proc, mem, downFolder_.c_str(), downFolder_.size() + 1, &done);
  // The chooser fills its tree after it shows; the selection waits for that.
  ChildQuery tq;
  tq.cls = "SysTreeView32";
  HWND tree = WaitForChild(browse, tq, kWaitMs);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(tree, TVM_GETCOUNT, 0, 0) > 0; }, kWaitMs));
  ASSERT_TRUE(Sync(browse));
  SendMessageA(browse, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(mem));
  PostMessageA(browse, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitForWindowGone(browse, kWaitMs));
  VirtualFreeEx(proc, mem, 0, MEM_RELEASE);
  CloseHandle(proc);
  ASSERT_TRUE(WaitUntil([&] { return GetText(DlgCtl(downids::kFolderLabel)) == downFolder_; }, kWaitMs))
      << GetText(DlgCtl(downids::kFolderLabel));
}

void NetBackupSession::DownloadAll() {
  ASSERT_TRUE(Click(DlgCtl(downids::kAllSelect)));
  EXPECT_EQ(GetText(DlgCtl(downids::kAllSelect)), English("IDS_DOWN_5"));
  ASSERT_TRUE(IsEnabled(DlgCtl(downids::kDownload)));
  ASSERT_TRUE(Click(DlgCtl(downids::kDownload)));
}

// A box of the program with that title and text, confirmed.
void NetBackupSession::ExpectBox(const std::string& title, const std::string& text) {
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no box: " << text;
  WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
  EXPECT_EQ(box.title, title);
  EXPECT_EQ(box.text, text);
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
}

}  // namespace korvextest
