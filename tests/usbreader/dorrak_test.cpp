// Dorrak.exe driven as an operator drives it, over images the native image
// tool made: the device dialog over the registry's disk list, the session
// tree, the panes, the file list and its sorting, the list's menu, clearing,
// refused disks and a second instance.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outside/kestrum/kestrum.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/recsim.h"
#include "tests/support/wait.h"

using namespace guidriver;

namespace {

constexpr char kDiskEnum[] = "System\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr int kToolBar = 0xE800, kStatus = 0xE801, kTree = 0xE900, kList = 0xE901;
constexpr int kOpen = 32771, kClose = 32772;
constexpr int kDeviceList = 1022, kDeviceLabel = 1023;

std::string Data(const char* name) { return testsupport::WinePath(std::string(DORRAK_DATA_UNIX) + "/" + name); }

// Values under a key of HKEY_LOCAL_MACHINE for as long as it lives; the key
// goes with them when this made it.
class RegistryValues {
 public:
  explicit RegistryValues(const char* key) : key_(key) {
    HKEY k = nullptr;
    made_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS;
    if (k) RegCloseKey(k);
  }
  ~RegistryValues() {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      for (const std::string& n : names_) RegDeleteValueA(k, n.c_str());
      RegCloseKey(k);
    }
    if (made_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, key_.c_str());   // only once it holds no keys
  }
  bool Set(const std::string& name, const std::string& text) {
    return Put(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
  }
  bool Set(const std::string& name, DWORD number) { return Put(name, REG_DWORD, &number, sizeof number); }

 private:
  bool Put(const std::string& name, DWORD type, const void* data, DWORD size) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool ok = RegSetValueExA(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(k);
    names_.push_back(name);
    return ok;
  }
  std::string key_;
  bool made_ = false;
  std::vector<std::string> names_;
};

// The disk list as Windows enumerates it: two USB disks among others.
void ListDisks(RegistryValues& disks) {
  disks.Set("Count", DWORD(4));
  disks.Set("0", "IDE\\DiskST3500418AS\\5&1a2b3c&0&0.0.0");
  disks.Set("1", "USBSTOR\\Disk&Ven_Backup&Prod_Disk\\7&0001");
  disks.Set("2", "usbStor\\Disk&Ven_Other\\7&0002");
  disks.Set("3", "IDE\\CdRomHL-DT-ST\\5&0003");
}

class DorrakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListDisks(disks_);
    ASSERT_TRUE(images_.Set("1", Data("disk.img")));
    Start();
  }

  void Start() {
    app_ = Process::Start(OwnFolder() + "Dorrak.exe");
    ASSERT_TRUE(app_.Valid());
    WindowQuery q;
    q.title = "Dorrak";
    q.pid = app_.Pid();
    frame_ = WaitForWindow(q, 15000);
    ASSERT_NE(frame_, nullptr) << "Dorrak's window did not appear";
    ASSERT_TRUE(Sync(frame_));
  }

  void TearDown() override {
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "dorrak_failed_" + info->name() + ".bmp");
    }
    if (app_.Valid() && app_.Running()) {
      PostMessageA(frame_, WM_CLOSE, 0, 0);
      if (!app_.WaitExit(5000)) app_.Kill();
    }
  }

  HWND Ctl(HWND parent, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(parent, q);
  }
  HWND Ctl(int id) { return Ctl(frame_, id); }

  // The device dialog, opened by the tool bar's open button.
  HWND OpenDeviceDialog() {
    if (!ClickToolBarButton(Ctl(kToolBar), kOpen)) return nullptr;
    return WaitForModal(frame_);
  }
  // Chooses device-list entry `entry` and presses OK.
  void ChooseDisk(int entry) {
    HWND dlg = OpenDeviceDialog();
    ASSERT_NE(dlg, nullptr);
    // The dialog fills its list after it shows.
    const HWND list = Ctl(dlg, kDeviceList);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return static_cast<int>(ListBoxItems(list).size()) > entry; }, 10000));
    ASSERT_TRUE(ClickListBoxItem(list, entry));
    ASSERT_TRUE(Click(Ctl(dlg, IDOK)));
    ASSERT_TRUE(WaitForWindowGone(dlg));
  }
  void ExpectBox(const std::string& text, const std::string& title, const std::string& press = "OK") {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box)) << "no box saying " << text;
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, title);
    EXPECT_TRUE(PressMessageBoxButton(box, press));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd));
  }
  std::vector<std::string> Panes() { return StatusBarTexts(Ctl(kStatus)); }
  std::vector<std::string> WaitPanes(const std::vector<std::string>& expected) {
    std::vector<std::string> last;
    testsupport::WaitUntil(
        [&] {
          last = Panes();
          return last == expected;
        },
        3000);
    return last;
  }
  std::vector<std::string> Column(int c) {
    std::vector<std::string> cells;
    for (const auto& row : ListViewRows(Ctl(kList))) cells.push_back(row.at(static_cast<size_t>(c)));
    return cells;
  }
  bool SelectSession(const std::string& node) {
    std::vector<std::string> path{"USB disk"};
    if (!node.empty()) path.push_back(node);
    return SelectTreeItem(Ctl(kTree), path) && Sync(frame_);
  }
  // Right click in the list (on a row, or below the rows) and a choice from
  // its menu: 0 play, 1 download.
  void ListMenu(int item, int row = -1) {
    HWND list = Ctl(kList);
    RECT r{0, 0, 300, 300};
    if (row >= 0) {
      ASSERT_TRUE(ListViewRowRect(list, row, r));
    }
    const int y = row >= 0 ? (r.top + r.bottom) / 2 : 250;
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { MouseClick(list, 60, y, true); }, item, [] { return true; }, 200));
  }

  RegistryValues disks_{kDiskEnum};
  RegistryValues images_{KESTRUM_IMAGES_KEY};
  Process app_;
  HWND frame_ = nullptr;
};

TEST_F(DorrakTest, DeviceDialogListsUsbDisksByTheirNumbers) {
  HWND dlg = OpenDeviceDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetText(dlg), "Select the USB disk");
  EXPECT_EQ(ListBoxItems(Ctl(dlg, kDeviceList)),
            (std::vector<std::string>{"USBSTOR\\Disk&Ven_Backup&Prod_Disk\\7&0001", "usbStor\\Disk&Ven_Other\\7&0002"}));
  EXPECT_EQ(GetText(Ctl(dlg, kDeviceLabel)), "Choose a USB disk (found 2 USB disks): ");
  // OK with no choice keeps the dialog.
  ClickAsync(Ctl(dlg, IDOK));
  ExpectBox("Choose a USB disk first.", "Dorrak");
  EXPECT_TRUE(IsShown(dlg));
  // The second entry is value 2, which names no image: the disk cannot be read.
  ASSERT_TRUE(ClickListBoxItem(Ctl(dlg, kDeviceList), 1));
  ClickAsync(Ctl(dlg, IDOK));
  ExpectBox("The USB disk cannot be read.", "Warning");
  EXPECT_TRUE(TreeItems(Ctl(kTree)).empty());
  EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
  EXPECT_FALSE(ToolBarButtonEnabled(Ctl(kToolBar), kClose));
}

TEST_F(DorrakTest, OpenedDiskFillsTreePanesAndLists) {
  ChooseDisk(0);
  auto tree = TreeItems(Ctl(kTree));
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].text, "USB disk");
  ASSERT_EQ(tree[0].children.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tree[0].children[size_t(i)].text, "Backup" + std::to_string(i));
  EXPECT_FALSE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
  EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kClose));

  EXPECT_EQ(ListViewColumns(Ctl(kList)),
            (std::vector<std::string>{"No.", "Channel", "Start", "End", "Type", "Quality", "Audio"}));
  struct Choice {
    const char* node;
    std::vector<std::string> panes;   // all five, or only the file count's
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<std::string> summary{"Disk: 1.500 G", "Used: 0.000 G", "Backups: 3 ", "", ""};
  const Choice choices[] = {
      {"Backup0",
       {"Backed up: 2026-03-01 10:20:30", "Start 2025-12-31 08:00:00", "End 2026-02-03 04:05:07", "Files: 3",
        "Size: 0.000 G"},
       {{"0", "1", "2026-01-01 12:00:00", "2026-01-01 12:00:02", "Manual", "Better", "Yes"},
        {"1", "12", "2026-02-03 04:05:06", "2026-02-03 04:05:07", "9", "7", "5"},
        {"2", "3", "2025-12-31 08:00:00", "2025-12-31 08:00:01", "Timer", "Good", "No"}}},
      {"", summary, {}},
      // A file count of 0 lists nothing though the disk holds a record.
      {"Backup1", {"Files: 0"}, {}},
      // More records than the count: count rows.
      {"Backup2", {"Files: 1"}, {{"0", "1", "2026-01-01 12:00:00", "2026-01-01 12:00:02", "Manual", "Better", "Yes"}}},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.node);
    ASSERT_TRUE(SelectSession(c.node));
    if (c.panes.size() == 5) {
      EXPECT_EQ(WaitPanes(c.panes), c.panes);
    } else {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return Panes().size() == 5 && Panes()[3] == c.panes[0]; }, 3000))
          << Panes().at(3);
    }
    EXPECT_EQ(ListViewRows(Ctl(kList)), c.rows);
  }
}

TEST_F(DorrakTest, SortingByAColumnThenByNumberRestoresFileOrder) {
  ChooseDisk(0);
  ASSERT_TRUE(SelectSession("Backup0"));
  ASSERT_EQ(Column(0), (std::vector<std::string>{"0", "1", "2"}));
  struct Click {
    int column;
    std::vector<std::string> numbers;
  };
  const Click clicks[] = {
      {2, {"2", "0", "1"}},   // by start: the file of 2025 first
      {2, {"1", "0", "2"}},   // again: reversed
      {1, {"0", "2", "1"}},   // channels 1, 3, 12 as numbers, not as texts
      {0, {"0", "1", "2"}},   // the file order again
      {0, {"2", "1", "0"}},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.column);
    ASSERT_TRUE(ClickListViewHeader(Ctl(kList), c.column));
    std::vector<std::string> last;
    testsupport::WaitUntil(
        [&] {
          last = Column(0);
          return last == c.numbers;
        },
        3000);
    EXPECT_EQ(last, c.numbers);
  }
}

TEST_F(DorrakTest, ListMenuAsksForTheRightChoiceOfRows) {
  ChooseDisk(0);
  ASSERT_TRUE(SelectSession("Backup0"));
  ListMenu(0);
  ExpectBox("Choose the file to play first.", "Dorrak");
  ListMenu(1);
  ExpectBox("Choose the files to download first.", "Dorrak");
  ASSERT_TRUE(SelectListViewRow(Ctl(kList), 0));
  ASSERT_TRUE(SelectListViewRow(Ctl(kList), 2));
  ListMenu(0, 2);
  ExpectBox("Choose only one file to play.", "Dorrak");
  EXPECT_EQ(ListViewSelectedRows(Ctl(kList)), (std::vector<int>{0, 2}));
}

TEST_F(DorrakTest, ClearingEmptiesEverythingAndLeavesOnlyOpen) {
  // A copy of the image: clearing rewrites it.
  const std::string copy = OwnFolder() + "dorrak_clear.img";
  ASSERT_TRUE(CopyFileA(Data("disk.img").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(images_.Set("1", copy));
  ChooseDisk(0);
  ASSERT_TRUE(SelectSession("Backup0"));
  ASSERT_EQ(ListViewRows(Ctl(kList)).size(), 3u);

  HWND file = OpenMainMenu(frame_, 'F');
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(ChoosePopupMenuItem(file, 2));
  ExpectBox("Clear the USB disk? Every backup on it is erased.", "Dorrak", "Yes");
  ASSERT_TRUE(Sync(frame_));
  EXPECT_TRUE(TreeItems(Ctl(kTree)).empty());
  EXPECT_TRUE(ListViewRows(Ctl(kList)).empty());
  EXPECT_EQ(WaitPanes({"", "", "", "", ""}), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
  EXPECT_FALSE(ToolBarButtonEnabled(Ctl(kToolBar), kClose));

  // The cleared disk opens again with no sessions.
  ChooseDisk(0);
  auto tree = TreeItems(Ctl(kTree));
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_TRUE(tree[0].children.empty());
  ClickToolBarButton(Ctl(kToolBar), kClose);
  ASSERT_TRUE(Sync(frame_));
  EXPECT_TRUE(TreeItems(Ctl(kTree)).empty());
  DeleteFileA(copy.c_str());
}

TEST_F(DorrakTest, DisksOfUnreadableSectorSizesAreRefused) {
  for (const char* image : {"big.img", "none.img"}) {
    SCOPED_TRACE(image);
    ASSERT_TRUE(images_.Set("1", Data(image)));
    HWND dlg = OpenDeviceDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickListBoxItem(Ctl(dlg, kDeviceList), 0));
    ClickAsync(Ctl(dlg, IDOK));
    ExpectBox("The USB disk cannot be read.", "Warning");
    EXPECT_TRUE(TreeItems(Ctl(kTree)).empty());
    EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
  }
}

TEST_F(DorrakTest, ASecondInstanceSaysSoAndEnds) {
  Process second = Process::Start(OwnFolder() + "Dorrak.exe");
  ASSERT_TRUE(second.Valid());
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(second.Pid(), box));
  EXPECT_EQ(box.text, "Dorrak is already running.");
  EXPECT_EQ(box.title, "Dorrak");
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  DWORD code = 1;
  EXPECT_TRUE(second.WaitExit(5000, &code));
  EXPECT_EQ(code, 0u);
}

TEST(DorrakDisks, AMissingDiskListSaysSo) {
  // No disk list at all: the dialog says so and lists nothing.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kDiskEnum);
  Process app = Process::Start(OwnFolder() + "Dorrak.exe");
  ASSERT_TRUE(app.Valid());
  WindowQuery q;
  q.title = "Dorrak";
  q.pid = app.Pid();
  HWND frame = WaitForWindow(q, 15000);
  ASSERT_NE(frame, nullptr);
  ChildQuery bar;
  bar.id = kToolBar;
  ASSERT_TRUE(ClickToolBarButton(FindChild(frame, bar), kOpen));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app.Pid(), box));
  EXPECT_EQ(box.text, "No disks are listed on this computer.");
  PressMessageBoxButton(box, "OK");
  HWND dlg = WaitForModal(frame);
  ASSERT_NE(dlg, nullptr);
  ChildQuery list;
  list.id = kDeviceList;
  EXPECT_TRUE(ListBoxItems(FindChild(dlg, list)).empty());
  PostMessageA(frame, WM_CLOSE, 0, 0);
  PostMessageA(dlg, WM_CLOSE, 0, 0);
  if (!app.WaitExit(5000)) app.Kill();
}

// ---- copying

// The stream file's bytes and zeros to the end of its last sector, or only
// its first `sectors` sectors.
std::vector<uint8_t> Sectors(const char* name, size_t sectors = 0) {
  std::vector<uint8_t> bytes = testsupport::ReadBytes(Data(name));
  bytes.resize((bytes.size() + 511) / 512 * 512, 0);
  if (sectors) bytes.resize(sectors * 512);
  return bytes;
}

// The folder the copies go to, beside the program, for one test.
class CopyFolder {
 public:
  CopyFolder() : path_(OwnFolder() + "Mpeg\\") {
    testsupport::RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~CopyFolder() { testsupport::RemoveTree(path_); }
  std::string Path(const std::string& name) const { return path_ + name; }
  std::vector<std::string> Files() const { return testsupport::FilesIn(path_); }

 private:
  std::string path_;
};

class DorrakCopyTest : public DorrakTest {
 protected:
  // Chooses rows of the first session and opens the copy dialog on them.
  HWND OpenCopyDialog(const std::vector<int>& rows) {
    ChooseDisk(0);
    if (HasFatalFailure() || !SelectSession("Backup0")) return nullptr;
    for (int r : rows)
      if (!SelectListViewRow(Ctl(kList), r)) return nullptr;
    ListMenu(1, rows.front());
    return WaitForModal(frame_);
  }
  int BarPos(HWND dlg, int id) { return static_cast<int>(SendMessageA(Ctl(dlg, id), PBM_GETPOS, 0, 0)); }
  int BarMax(HWND dlg, int id) { return static_cast<int>(SendMessageA(Ctl(dlg, id), PBM_GETRANGE, FALSE, 0)); }
};

TEST_F(DorrakCopyTest, CopiesHoldEachFileToTheEndOfItsLastSector) {
  CopyFolder folder;
  HWND dlg = OpenCopyDialog({0, 1, 2});
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetText(dlg), "Download");
  EXPECT_EQ(GetText(Ctl(dlg, 1002)), "Files to copy:");
  EXPECT_EQ(GetText(Ctl(dlg, 3)), "Start");
  EXPECT_EQ(GetText(Ctl(dlg, 1062)), "3");
  EXPECT_EQ(GetText(Ctl(dlg, 1063)), "0");
  ClickAsync(Ctl(dlg, 3));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box));
  EXPECT_EQ(box.text, "The files were copied.");
  // The box comes before the dialog closes: its numbers and bars at the end.
  EXPECT_EQ(GetText(Ctl(dlg, 1063)), "3");
  EXPECT_EQ(BarMax(dlg, 1060), 3);
  EXPECT_EQ(BarPos(dlg, 1060), 3);
  EXPECT_EQ(BarMax(dlg, 1057), 21604 / 10000);   // the last file's size in units of 10000 bytes
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(dlg));

  // Names from the records: the second file's type, quality and audio were
  // given out of their ranges on the disk.
  struct Copy {
    const char* name;
    const char* source;
  };
  const Copy copies[] = {{"20260101-120000-01000301.mp4", "20260101-120000-01000301.mp4"},
                         {"20260203-040506-12252309.mp4", "20260203-040506-12171704.mp4"},
                         {"20251231-080000-03020200.mp4", "20251231-080000-03020200.mp4"}};
  EXPECT_EQ(folder.Files().size(), 3u);
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::ReadBytes(folder.Path(c.name)), Sectors(c.source));
  }
}

TEST_F(DorrakCopyTest, AnUnreadableSectorCutsThatCopyAndTheEndHasNoBox) {
  CopyFolder folder;
  ASSERT_TRUE(images_.Set("1", Data("bad.img")));
  HWND dlg = OpenCopyDialog({0, 1});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  // No box: the dialog closes by itself.
  ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
  EXPECT_EQ(testsupport::ReadBytes(folder.Path("20260101-120000-01000301.mp4")),
            Sectors("20260101-120000-01000301.mp4", 5));
  EXPECT_EQ(testsupport::ReadBytes(folder.Path("20251231-080000-03020200.mp4")),
            Sectors("20251231-080000-03020200.mp4"));
}

TEST_F(DorrakCopyTest, CancelMidCopyEndsTheWorkAndKeepsWholeSectors) {
  CopyFolder folder;
  RegistryValues slow{KESTRUM_KEY};
  ASSERT_TRUE(slow.Set("SectorDelayMs", DWORD(2)));
  ASSERT_TRUE(images_.Set("1", Data("long.img")));
  const char kName[] = "20260105-060000-02000301.mp4";
  const std::vector<uint8_t> whole = Sectors(kName);
  HWND dlg = OpenCopyDialog({0});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return BarPos(dlg, 1057) >= 2; }, 10000));
  ASSERT_TRUE(Click(Ctl(dlg, 2)));
  EXPECT_TRUE(WaitForWindowGone(dlg, 1000));
  // The worker ended before the dialog did: the cut copy no longer grows.
  std::vector<uint8_t> cut = testsupport::ReadBytes(folder.Path(kName));
  EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return testsupport::ReadBytes(folder.Path(kName)).size() == cut.size(); }));
  EXPECT_EQ(cut.size() % 512, 0u);
  EXPECT_GE(cut.size(), 20000u);
  ASSERT_LT(cut.size(), whole.size());
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
  // No box follows a Cancel.
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 300));
}

TEST_F(DorrakCopyTest, AMissingFolderSaysSoAndTheDialogWaitsForCancel) {
  testsupport::RemoveTree(OwnFolder() + "Mpeg\\");
  HWND dlg = OpenCopyDialog({0});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ExpectBox("The folder for the copies does not exist.", "Dorrak");
  EXPECT_TRUE(IsShown(dlg));
  EXPECT_FALSE(IsEnabled(Ctl(dlg, 3)));
  EXPECT_FALSE(IsEnabled(Ctl(dlg, 4)));
  ASSERT_TRUE(Click(Ctl(dlg, 2)));
  EXPECT_TRUE(WaitForWindowGone(dlg));
}

}  // namespace
