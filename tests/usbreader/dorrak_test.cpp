// Dorrak.exe driven as an operator drives it, over images the native image
// tool made: the device dialog over the registry's disk list, the session
// tree, the panes, the file list and its sorting, the list's menu, clearing,
// refused disks and a second instance.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/brenvik/brenvik.h"
#include "media/common/frame.h"
#include "outside/kestrum/kestrum.h"
#include "outside/portable/backupimage.h"
#include "tests/driver/guidriver.h"
#include "tests/support/files.h"
#include "tests/support/osdline.h"
#include "tests/support/programfolder.h"
#include "tests/support/recsim.h"
#include "tests/support/smalldisk.h"
#include "tests/support/wait.h"
#include "ui/uistate.h"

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
    // A Dorrak that an earlier test left when it was stopped from outside
    // would hold the single-instance mutex, and this one would end at once.
    if (const int left = KillProcessesNamed("Dorrak.exe"))
      std::fprintf(stderr, "ended %d Dorrak left running by an earlier test\n", left);
    app_ = Process::Start(program_.empty() ? OwnFolder() + "Dorrak.exe" : program_);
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
  // Chooses device-list entry `entry` and presses OK; the dialog ends at
  // once, as the disk is read behind the window. With `opened` it waits for
  // the disk to be open (the open button disabled).
  void ChooseDisk(int entry, bool opened = true) {
    HWND dlg = OpenDeviceDialog();
    ASSERT_NE(dlg, nullptr);
    // The dialog fills its list after it shows.
    const HWND list = Ctl(dlg, kDeviceList);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return static_cast<int>(ListBoxItems(list).size()) > entry; }, 10000));
    ASSERT_TRUE(ClickListBoxItem(list, entry));
    ClickAsync(Ctl(dlg, IDOK));
    ASSERT_TRUE(WaitForWindowGone(dlg, 10000)) << "the device dialog stayed after OK";
    if (opened) {
      ASSERT_TRUE(testsupport::WaitUntil([&] { return !ToolBarButtonEnabled(Ctl(kToolBar), kOpen); }, 60000))
          << "the disk was not opened";
    }
  }
  // owner: the window the box must stand in front of (null: not checked).
  void ExpectBox(const std::string& text, const std::string& title, const std::string& press = "OK",
                 HWND owner = nullptr) {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box)) << "no box saying " << text;
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, title);
    if (owner) {
      EXPECT_EQ(GetWindow(box.hwnd, GW_OWNER), owner) << "the box is not in front of its window";
    }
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
  // A text of Dorrak's section as the string file of the program's language has it.
  std::string Shown(const char* id) { return testsupport::ShippedText((language_ + ".lng").c_str(), "Dorrak", id); }
  // Chooses session `session` of the disk in the tree, or its root for -1,
  // by the texts the tree shows in the program's language.
  bool SelectSession(int session) {
    std::vector<std::string> path{Shown("IDD_TREEVIEW_TITLE")};
    if (session >= 0) path.push_back(Shown("IDD_TREEVIEW_NODE") + std::to_string(session));
    return SelectTreeItem(Ctl(kTree), path) && Sync(frame_);
  }
  // Right click in the list (on a row, or below the rows) and a choice from
  // its menu: 0 play, 1 download. Either choice answers with a dialog or a box.
  void ListMenu(int item, int row = -1) {
    HWND list = Ctl(kList);
    RECT r{0, 0, 300, 300};
    if (row >= 0) {
      ASSERT_TRUE(ListViewRowRect(list, row, r));
    }
    const int y = row >= 0 ? (r.top + r.bottom) / 2 : 250;
    WindowQuery boxes;
    boxes.cls = "#32770";
    boxes.pid = app_.Pid();
    const auto answered = [&] {
      const UiState s = QueryUiState(frame_);
      return s.modal || s.messageBox || !FindTopWindows(boxes).empty();
    };
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { MouseClick(list, 60, y, true); }, item, answered, true));
  }

  RegistryValues disks_{kDiskEnum};
  RegistryValues images_{KESTRUM_IMAGES_KEY};
  std::string program_;   // Dorrak.exe beside the tests when empty
  std::string language_ = "English";   // the language Dorrak shows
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
  ExpectBox("Choose a USB disk first.", "Information");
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
  EXPECT_TRUE(tree[0].bold);
  EXPECT_EQ(tree[0].image, 0);
  ASSERT_EQ(tree[0].children.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tree[0].children[size_t(i)].text, "Backup" + std::to_string(i));
    EXPECT_FALSE(tree[0].children[size_t(i)].bold);
    EXPECT_EQ(tree[0].children[size_t(i)].image, 1);
  }
  EXPECT_FALSE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
  EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kClose));
  // The tool bar's tips name the buttons' commands.
  struct Tip {
    int command;
    const char* text;
  };
  for (const Tip& t : {Tip{kOpen, "Open USB disk"}, Tip{kClose, "Close USB disk"}, Tip{57665, "Exit"},
                       Tip{57664, "About Dorrak"}})
    EXPECT_EQ(ToolBarButtonHint(Ctl(kToolBar), t.command), t.text) << t.command;

  EXPECT_EQ(ListViewColumns(Ctl(kList)),
            (std::vector<std::string>{"No.", "Channel", "Start", "End", "Type", "Quality", "Audio"}));
  struct Choice {
    int session;   // -1: the disk's root
    std::vector<std::string> panes;   // all five, or only the file count's
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<std::string> summary{"Disk: 1.500 G", "Used: 0.000 G", "Backups: 3 ", "", ""};
  const Choice choices[] = {
      {0,
       {"Backed up: 2026-03-01 10:20:30", "Start 2025-12-31 08:00:00", "End 2026-02-03 04:05:07", "Files: 3",
        "Size: 0.000 G"},
       {{"0", "1", "2026-01-01 12:00:00", "2026-01-01 12:00:02", "Manual", "Better", "Yes"},
        {"1", "12", "2026-02-03 04:05:06", "2026-02-03 04:05:07", "9", "7", "5"},
        {"2", "3", "2025-12-31 08:00:00", "2025-12-31 08:00:01", "Timer", "Good", "No"}}},
      {-1, summary, {}},
      // A file count of 0 lists nothing though the disk holds a record.
      {1, {"Files: 0"}, {}},
      // More records than the count: count rows.
      {2, {"Files: 1"}, {{"0", "1", "2026-01-01 12:00:00", "2026-01-01 12:00:02", "Manual", "Better", "Yes"}}},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.session);
    ASSERT_TRUE(SelectSession(c.session));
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
  ASSERT_TRUE(SelectSession(0));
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

// An image's tables as the image tool reads them back.
bool DecodeImage(const std::string& path, backupimage::Image* image) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  return backupimage::DecodeTables(
      [&](uint64_t at, uint8_t* dst, size_t n) -> size_t {
        if (at >= bytes.size()) return 0;
        const size_t k = std::min<size_t>(n, bytes.size() - static_cast<size_t>(at));
        std::memcpy(dst, bytes.data() + at, k);
        return k;
      },
      image, &error);
}

// The rows of one session as the list shows them, from the image's own tables.
std::vector<std::vector<std::string>> ImageRows(const std::string& path, size_t session) {
  backupimage::Image image;
  const bool ok = DecodeImage(path, &image);
  std::vector<std::vector<std::string>> rows;
  if (!ok || session >= image.sessions.size()) return rows;
  // The texts of the values the tool writes for a file named ...-01000301 (as
  // the first disk's first file shows them); any other value shows as a number
  // and is looked up nowhere.
  auto text = [](uint32_t value, uint32_t named, const char* shown) {
    return value == named ? std::string(shown) : "?" + std::to_string(value);
  };
  auto when = [](const backupimage::DateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return std::string(text);
  };
  const auto& files = image.sessions[session].files;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    rows.push_back({std::to_string(i), std::to_string(f.channel), when(f.start), when(f.end),
                    text(f.type, 0, "Manual"), text(f.quality, 3, "Better"), text(f.audio, 1, "Yes")});
  }
  return rows;
}

TEST_F(DorrakTest, AHugeDiskIsShownSortedAndClosedPromptly) {
  const auto rows = ImageRows(Data("huge.img"), 65535);
  ASSERT_EQ(rows.size(), 65536u) << "the image holds no session of 65536 files";
  ASSERT_TRUE(images_.Set("2", Data("huge.img")));
  ChooseDisk(1);
  const HWND tree = Ctl(kTree), list = Ctl(kList);
  auto send = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 1000, &result) ? static_cast<LPARAM>(result) : 0;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return send(tree, TVM_GETCOUNT, 0, 0) == 65537; }, 30000))
      << "the tree holds " << send(tree, TVM_GETCOUNT, 0, 0) << " items";
  const LPARAM last = send(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0);
  ASSERT_NE(last, 0);
  PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, last);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ListViewCount(list) == 65536; }, 30000))
      << "the list holds " << ListViewCount(list) << " rows";
  EXPECT_EQ(SelectedTreeItem(tree), "Backup65535");

  // The first and last rows, in file order and sorted by three columns; a
  // sort keeps the order it found among equal cells.
  std::vector<size_t> at(rows.size());
  for (size_t i = 0; i < at.size(); ++i) at[i] = i;
  auto sort = [&](int column, bool up) {
    std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) {
      const std::string& x = rows[a][static_cast<size_t>(column)];
      const std::string& y = rows[b][static_cast<size_t>(column)];
      const long nx = std::atol(x.c_str()), ny = std::atol(y.c_str());
      const int c = column <= 1 ? (nx > ny) - (nx < ny) : x.compare(y);
      return up ? c < 0 : c > 0;
    });
  };
  struct Step {
    int click;   // -1: none
    int column;
    bool up;
  };
  const Step steps[] = {{-1, 0, true}, {2, 2, true}, {2, 2, false}, {1, 1, true}, {0, 0, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    sort(s.column, s.up);
    if (s.click >= 0) {
      ASSERT_TRUE(ClickListViewHeader(list, s.click));
    }
    std::vector<std::string> top;
    testsupport::WaitUntil(
        [&] {
          top = ListViewRow(list, 0);
          return top == rows[at[0]];
        },
        20000);
    ASSERT_EQ(top, rows[at[0]]);
    for (size_t r : {size_t(1), size_t(2), size_t(17), size_t(4095), size_t(32768), size_t(65534), size_t(65535)})
      EXPECT_EQ(ListViewRow(list, static_cast<int>(r)), rows[at[r]]) << "row " << r;
  }

  // Chosen anew while its files load, the program still closes at once.
  PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ListViewCount(list) == 0; }, 20000));
  PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, last);
  PostMessageA(frame_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(app_.WaitExit(20000)) << "Dorrak did not close while it loaded the files";
}

// Asks the list its row count, one question after the other, until rows have
// come: the count the first answer after that gave. A question sent while the
// window thread lists waits until it looks at its messages again, so a
// listing that holds the thread to its end is answered with every row.
int RowsOnceListing(HWND list) {
  int n = 0;
  const DWORD until = GetTickCount() + static_cast<DWORD>(testsupport::Stretched(60000));
  while ((n = ListViewCount(list)) == 0 && static_cast<LONG>(until - GetTickCount()) > 0) Sleep(1);
  return n;
}

// The files of a session of 65,536 come while the window answers: a question
// sent meanwhile is answered before the list is whole. Another session chosen
// meanwhile shows its own files only, and nothing of the first comes after;
// a sort clicked meanwhile orders every file.
TEST_F(DorrakTest, TheFilesOfAHugeSessionComeWhileTheWindowAnswers) {
  const auto rows = ImageRows(Data("huge.img"), 65535);
  const auto other = ImageRows(Data("huge.img"), 65534);
  ASSERT_EQ(rows.size(), 65536u) << "the image holds no session of 65536 files";
  ASSERT_EQ(other.size(), 1u);
  ASSERT_TRUE(images_.Set("2", Data("huge.img")));
  ChooseDisk(1);
  const HWND tree = Ctl(kTree), list = Ctl(kList);
  auto send = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, testsupport::kHangBoundMs, &result)
               ? static_cast<LPARAM>(result)
               : 0;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return send(tree, TVM_GETCOUNT, 0, 0) == 65537; }, 30000))
      << "the tree holds " << send(tree, TVM_GETCOUNT, 0, 0) << " items";
  const LPARAM root = send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
  const LPARAM last = send(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0);
  const LPARAM before = send(tree, TVM_GETNEXTITEM, TVGN_PREVIOUS, last);
  ASSERT_NE(before, 0);

  for (const bool sortMeanwhile : {false, true}) {
    SCOPED_TRACE(sortMeanwhile ? "sorted meanwhile" : "another session chosen meanwhile");
    PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, root);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return SelectedTreeItem(tree) != "Backup65535" && ListViewCount(list) == 0; },
                                       20000));
    PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, last);
    const int first = RowsOnceListing(list);
    ASSERT_GT(first, 0) << "no file was listed";
    EXPECT_LT(first, 65536) << "the window answered only once every file was listed";
    if (!sortMeanwhile) {
      PostMessageA(tree, TVM_SELECTITEM, TVGN_CARET, before);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return SelectedTreeItem(tree) == "Backup65534"; }, 20000));
      ASSERT_TRUE(WaitForPostedTaken(frame_));
      ASSERT_TRUE(Sync(list));
      EXPECT_EQ(ListViewCount(list), 1);
      EXPECT_EQ(ListViewRow(list, 0), other[0]);
      EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return ListViewCount(list) == 1; }))
          << "files of the session left came after";
      continue;
    }
    // By start, as the list's sort keeps the file order among equal cells.
    std::vector<size_t> at(rows.size());
    for (size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) { return rows[a][2] < rows[b][2]; });
    ASSERT_TRUE(ClickListViewHeader(list, 2));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ListViewCount(list) == 65536 && ListViewRow(list, 0) == rows[at[0]]; },
                                       30000))
        << ListViewCount(list) << " rows";
    for (size_t r : {size_t(1), size_t(4095), size_t(32768), size_t(65534), size_t(65535)})
      EXPECT_EQ(ListViewRow(list, static_cast<int>(r)), rows[at[r]]) << "row " << r;
  }
}

// Whether some program holds the file open (the disk library keeps its image
// open while the disk is).
bool FileInUse(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(h);
  return false;
}

// While a huge disk is still being read the window answers, and the operator
// may choose another disk (the huge one is let go, and closed once read) or
// leave the program.
TEST_F(DorrakTest, AHugeDiskBeingReadGivesWayToAnotherDiskOrToClosing) {
  const std::string huge = Data("huge.img");
  ASSERT_TRUE(images_.Set("2", huge));
  for (const bool another : {true, false}) {
    SCOPED_TRACE(another ? "another disk" : "closing");
    if (!app_.Running()) Start();
    ChooseDisk(1, false);
    // The read and the tree's fill of 65,535 sessions take a few seconds on a
    // busy machine, of which the fill is on the window thread.
    ASSERT_TRUE(Sync(frame_, 8000)) << "the window does not answer while the disk is read";
    if (another) {
      ChooseDisk(0);
      // Within the test's own time, so that a disk never let go fails here.
      ASSERT_TRUE(testsupport::WaitUntil([&] { return !FileInUse(huge); }, 60000))
          << "the huge disk was never let go";
      std::vector<TreeItem> tree;
      ASSERT_TRUE(testsupport::WaitUntil([&] { return (tree = TreeItems(Ctl(kTree))).size() == 1u; }, 20000))
          << tree.size() << " disks in the tree";
      EXPECT_EQ(tree[0].children.size(), 3u);
      EXPECT_FALSE(ToolBarButtonEnabled(Ctl(kToolBar), kOpen));
      EXPECT_TRUE(ToolBarButtonEnabled(Ctl(kToolBar), kClose));
    }
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app_.WaitExit(10000)) << "Dorrak did not close";
  }
}

// The tree's item count as the window answers it; -1 when it does not
// answer within the hang bound, or is gone.
LRESULT TreeCount(HWND tree) {
  DWORD_PTR n = 0;
  return SendMessageTimeoutA(tree, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, testsupport::kHangBoundMs, &n)
             ? static_cast<LRESULT>(n)
             : -1;
}

// Asks the tree its count, one question after the other, until the fill has
// begun (the root is in it): the count the first answer after that gave. A
// question sent while the window thread fills waits until it looks at its
// messages again, so a fill that holds the thread to its end is answered
// with the whole tree.
LRESULT CountOnceFilling(HWND tree) {
  LRESULT n = 0;
  const DWORD until = GetTickCount() + static_cast<DWORD>(testsupport::Stretched(60000));
  while ((n = TreeCount(tree)) == 0 && static_cast<LONG>(until - GetTickCount()) > 0) Sleep(1);
  return n;
}

// Whether the tree's root item is expanded, as the window answers it.
bool RootOpen(HWND tree) {
  DWORD_PTR root = 0, state = 0;
  return SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_NORMAL, testsupport::kHangBoundMs, &root) &&
         root &&
         SendMessageTimeoutA(tree, TVM_GETITEMSTATE, root, TVIS_EXPANDED, SMTO_NORMAL, testsupport::kHangBoundMs,
                             &state) &&
         (state & TVIS_EXPANDED) != 0;
}

// The tree of a disk of 65,536 sessions fills and empties while the window
// answers: a question sent to it meanwhile is answered before the tree is
// whole, and before it is empty. Left alone the fill ends with every session
// in order; a language change starts it anew; closing the disk or the
// program meanwhile stops it, and nothing of it comes after: the next disk,
// chosen while the tree still empties, shows its own sessions only.
TEST_F(DorrakTest, TheTreeOfManySessionsFillsWhileTheWindowAnswers) {
  const std::string image = Data("sessions.img");
  backupimage::Image tables;
  ASSERT_TRUE(DecodeImage(image, &tables));
  ASSERT_EQ(tables.sessions.size(), 65536u) << "the image holds another number of sessions";
  const LRESULT whole = static_cast<LRESULT>(tables.sessions.size()) + 1;   // the root and its sessions
  ASSERT_TRUE(images_.Set("2", image));
  uint32_t expected = ui::TreeDigestItem(ui::kTreeDigestStart, 0, 0, true, "USB disk");
  for (size_t i = 0; i < tables.sessions.size(); ++i)
    expected = ui::TreeDigestItem(expected, 1, 1, false, ("Backup" + std::to_string(i)).c_str());
  // The small disk of the fixture (entry 0).
  backupimage::Image small;
  ASSERT_TRUE(DecodeImage(Data("disk.img"), &small));
  const LRESULT smallWhole = static_cast<LRESULT>(small.sessions.size()) + 1;
  uint32_t smallExpected = ui::TreeDigestItem(ui::kTreeDigestStart, 0, 0, true, "USB disk");
  for (size_t i = 0; i < small.sessions.size(); ++i)
    smallExpected = ui::TreeDigestItem(smallExpected, 1, 1, false, ("Backup" + std::to_string(i)).c_str());
  // The small disk chosen at once: once the tree is whole it holds that
  // disk's root and sessions and nothing else, the root open.
  auto chooseSmallDisk = [&] {
    ChooseDisk(0);
    uint32_t digest = 0;
    LRESULT count = -1;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return (count = TreeCount(Ctl(kTree))) == smallWhole && TreeDigest(Ctl(kTree), &digest) && digest == smallExpected; },
        testsupport::kHangBoundMs))
        << "the tree holds " << count << " items, digest " << digest;
    EXPECT_TRUE(RootOpen(Ctl(kTree)));
  };

  enum class Then { kWait, kLanguage, kCloseDisk, kAltF4 };
  for (const Then then : {Then::kWait, Then::kLanguage, Then::kCloseDisk, Then::kAltF4}) {
    SCOPED_TRACE(static_cast<int>(then));
    if (!app_.Running()) Start();
    ChooseDisk(1, false);
    const HWND tree = Ctl(kTree);
    const LRESULT first = CountOnceFilling(tree);
    ASSERT_GT(first, 0) << "the disk was not opened";
    EXPECT_LT(first, whole) << "the window answered only once the tree was whole";

    if (then == Then::kCloseDisk) {
      // The close button's click, taken between two slices: the tree empties
      // and stays so; the next disk's tree holds only its own.
      ASSERT_TRUE(ClickToolBarButton(Ctl(kToolBar), kClose));
      ASSERT_TRUE(testsupport::WaitUntil([&] { return TreeCount(tree) == 0; }, testsupport::kHangBoundMs));
      ASSERT_TRUE(WaitForPostedTaken(frame_));
      EXPECT_EQ(TreeCount(tree), 0);
      chooseSmallDisk();
      const auto items = TreeItems(tree);
      ASSERT_EQ(items.size(), 1u);
      ASSERT_EQ(items[0].children.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(items[0].children[i].text, "Backup" + std::to_string(i));
      ASSERT_TRUE(ClickToolBarButton(Ctl(kToolBar), kClose));
      EXPECT_EQ(TreeCount(tree), 0);
      continue;
    }
    if (then == Then::kAltF4) {
      // Alt+F4 from the keyboard: the program ends before the tree is whole.
      std::atomic<bool> stop{false};
      std::atomic<LRESULT> most{first};
      std::thread asker([&] {
        for (LRESULT n; !stop && (n = TreeCount(tree)) >= 0;)
          if (n > most) most = n;
      });
      EXPECT_TRUE(RealKeys(frame_, {VK_MENU, VK_F4}));
      DWORD code = 1;
      EXPECT_TRUE(app_.WaitExit(testsupport::Stretched(testsupport::kHangBoundMs), &code)) << "Dorrak did not end";
      stop = true;
      asker.join();
      EXPECT_EQ(code, 0u);
      EXPECT_LT(most.load(), whole) << "the tree was filled to its end before the program ended";
      continue;
    }
    if (then == Then::kWait) {
      // The root is open while the sessions come, not only once all are in.
      EXPECT_TRUE(RootOpen(tree));
      EXPECT_LT(TreeCount(tree), whole) << "the root was seen open only once the tree was whole";
    }
    if (then == Then::kLanguage) {
      // The texts come anew: the tree is filled again from its start.
      PostMessageA(frame_, 0x9100, 0, 0);
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return TreeCount(tree) == whole; }, 60000))
        << "the tree holds " << TreeCount(tree) << " items";
    ASSERT_TRUE(WaitForPostedTaken(frame_));
    // The bold root, and under it every session in order, as the control
    // holds them.
    uint32_t digest = 0;
    ASSERT_TRUE(TreeDigest(tree, &digest));
    EXPECT_EQ(digest, expected) << "the tree holds other items, or in another order";
    EXPECT_TRUE(RootOpen(tree)) << "the root is not expanded";
    EXPECT_EQ(SelectedTreeItem(tree), "");
    // The close button's click on the whole tree: the window answers while
    // the tree empties, and the first answer after the click took its first
    // items finds others still there.
    ASSERT_TRUE(ClickToolBarButton(Ctl(kToolBar), kClose));
    LRESULT emptying = whole;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (emptying = TreeCount(tree)) < whole; }, testsupport::kHangBoundMs));
    EXPECT_GT(emptying, 0) << "the window answered only once the tree was empty";
    // The next disk, chosen while the tree empties, fills it after.
    chooseSmallDisk();
    ASSERT_TRUE(ClickToolBarButton(Ctl(kToolBar), kClose));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return TreeCount(tree) == 0; }, testsupport::kHangBoundMs));
  }
}

TEST_F(DorrakTest, ListMenuAsksForTheRightChoiceOfRows) {
  ChooseDisk(0);
  ASSERT_TRUE(SelectSession(0));
  ListMenu(0);
  ExpectBox("Choose the file to play first.", "Information");
  ListMenu(1);
  ExpectBox("Choose the files to download first.", "Information");
  ASSERT_TRUE(SelectListViewRow(Ctl(kList), 0));
  ASSERT_TRUE(SelectListViewRow(Ctl(kList), 2));
  ListMenu(0, 2);
  ExpectBox("Choose only one file to play.", "Information");
  EXPECT_EQ(ListViewSelectedRows(Ctl(kList)), (std::vector<int>{0, 2}));
}

TEST_F(DorrakTest, ClearingEmptiesEverythingAndLeavesOnlyOpen) {
  // A copy of the image: clearing rewrites it.
  const std::string copy = OwnFolder() + "dorrak_clear.img";
  ASSERT_TRUE(CopyFileA(Data("disk.img").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(images_.Set("1", copy));
  ChooseDisk(0);
  ASSERT_TRUE(SelectSession(0));
  ASSERT_EQ(ListViewRows(Ctl(kList)).size(), 3u);

  HWND file = OpenMainMenu(frame_, 'F');
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(ChoosePopupMenuItem(file, 2));
  ExpectBox("Clear the USB disk? Every backup on it is erased.", "Warning", "Yes");
  ASSERT_TRUE(Sync(frame_));
  // The box's loop may still be ending when the box is gone.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return TreeItems(Ctl(kTree)).empty(); }, 5000));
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
  EXPECT_EQ(box.title, "Warning");
  EXPECT_EQ(BoxIcon(box.hwnd), "warning");
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  DWORD code = 1;
  EXPECT_TRUE(second.WaitExit(5000, &code));
  EXPECT_EQ(code, 0u);
}

TEST(DorrakDisks, AMissingDiskListSaysSo) {
  // No disk list at all: the dialog says so and lists nothing.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kDiskEnum);
  KillProcessesNamed("Dorrak.exe");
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

// A Dorrak fixture whose Dorrak runs from a program folder of its own, made
// under `under` (the temporary folder when empty).
template <class Base>
class InProgramFolder : public Base {
 protected:
  explicit InProgramFolder(std::string prefix, std::string under = std::string())
      : prefix_(std::move(prefix)), under_(std::move(under)) {}
  void SetUp() override {
    folder_ = std::make_unique<testsupport::ProgramFolder>("Dorrak.exe", prefix_, under_);
    ASSERT_TRUE(folder_->Ok());
    this->program_ = folder_->Exe();
    Base::SetUp();
  }
  void TearDown() override {
    Base::TearDown();
    if (this->app_.Valid() && this->app_.Running()) this->app_.Kill();
  }
  std::unique_ptr<testsupport::ProgramFolder> folder_;

 private:
  std::string prefix_, under_;
};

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
  explicit CopyFolder(const std::string& program = OwnFolder()) : path_(program + "Mpeg\\") {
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
    if (HasFatalFailure() || !SelectSession(0)) return nullptr;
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

std::string DorrakText(const char* id) { return testsupport::EnglishText("Dorrak", id); }

// What the end of a copy that was not whole says: why, where a write failed,
// and the copies it left cut.
std::string IncompleteBox(const std::vector<std::string>& cut, const char* whyId = nullptr) {
  std::string text = DorrakText("IDS_COPY_INCOMPLETE");
  if (whyId) text += "\n" + DorrakText(whyId);
  if (!cut.empty()) text += "\n" + DorrakText("IDS_COPY_INCOMPLETE_NAMES");
  for (const std::string& name : cut) text += "\n" + name;
  return text;
}

TEST_F(DorrakCopyTest, AnUnreadableSectorCutsThatCopyUnderAnIncompleteNameAndSaysSo) {
  CopyFolder folder;
  ASSERT_TRUE(images_.Set("1", Data("bad.img")));
  HWND dlg = OpenCopyDialog({0, 1});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ExpectBox(IncompleteBox({"20260101-120000-01000301_part.mp4"}), "Warning");
  ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"20251231-080000-03020200.mp4", "20260101-120000-01000301_part.mp4"}))
      << "no cut copy under a recording's name";
  EXPECT_EQ(testsupport::ReadBytes(folder.Path("20260101-120000-01000301_part.mp4")),
            Sectors("20260101-120000-01000301.mp4", 5));
  EXPECT_EQ(testsupport::ReadBytes(folder.Path("20251231-080000-03020200.mp4")),
            Sectors("20251231-080000-03020200.mp4"));
}

TEST_F(DorrakCopyTest, FilesThatCannotBeOpenedAreNotCopiedAndTheEndSaysSo) {
  CopyFolder folder;
  RegistryValues faults{KESTRUM_KEY};
  ASSERT_TRUE(faults.Set("FileOpenFails", DWORD(1)));
  HWND dlg = OpenCopyDialog({0, 2});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ExpectBox(IncompleteBox({}), "Warning");
  ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
  EXPECT_TRUE(folder.Files().empty());
}

// Dorrak started again with its copies limited to `bytes`, as on a disk that full.
class DorrakFullDiskTest : public DorrakCopyTest {
 protected:
  void Restart(uint64_t bytes) {
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    if (!app_.WaitExit(5000)) app_.Kill();
    SetEnvironmentVariableA("KX_WRITE_LIMIT_BYTES", std::to_string(bytes).c_str());
    Start();
  }
  void TearDown() override {
    DorrakCopyTest::TearDown();
    SetEnvironmentVariableA("KX_WRITE_LIMIT_BYTES", nullptr);
  }
};

TEST_F(DorrakFullDiskTest, AFullDiskCutsTheCopyUnderAnIncompleteNameAndSaysSo) {
  CopyFolder folder;
  const std::vector<uint8_t> first = Sectors("20260101-120000-01000301.mp4");
  const std::vector<uint8_t> second = Sectors("20260203-040506-12171704.mp4");
  ASSERT_NO_FATAL_FAILURE(Restart(first.size() + 1000));
  HWND dlg = OpenCopyDialog({0, 1});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ExpectBox(IncompleteBox({"20260203-040506-12252309_part.mp4"}, "IDS_COPY_DISK_FULL"), "Warning");
  ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"20260101-120000-01000301.mp4", "20260203-040506-12252309_part.mp4"}));
  EXPECT_EQ(testsupport::ReadBytes(folder.Path("20260101-120000-01000301.mp4")), first);
  const std::vector<uint8_t> cut = testsupport::ReadBytes(folder.Path("20260203-040506-12252309_part.mp4"));
  ASSERT_LE(cut.size(), 1000u);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), second.begin()));
}

TEST_F(DorrakCopyTest, CancelEndsWithinFiveSecondsWhenAReadNeverReturns) {
  CopyFolder folder;
  RegistryValues faults{KESTRUM_KEY};
  ASSERT_TRUE(faults.Set("ReadHangsAtSector", DWORD(3)));
  ASSERT_TRUE(images_.Set("1", Data("long.img")));
  const char kPart[] = "20260105-060000-02000301_part.mp4";
  HWND dlg = OpenCopyDialog({0});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  // The copy is made before its first sector is read: then the read of
  // sector 2 never returns.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Exists(folder.Path(kPart)); }, 10000));
  ClickAsync(Ctl(dlg, 2));
  // The dialog gives the hung copy 4.5 s of its own; the bound is for a hang.
  ASSERT_TRUE(WaitForWindowGone(dlg, 8000)) << "Cancel waits for ever";
  EXPECT_TRUE(Sync(frame_)) << "the program answers";
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{kPart})) << "the cut copy says it is one";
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
  // The worker ended before the dialog did: the cut copy no longer grows,
  // and its name says it is cut.
  const char kPart[] = "20260105-060000-02000301_part.mp4";
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{kPart}));
  std::vector<uint8_t> cut = testsupport::ReadBytes(folder.Path(kPart));
  EXPECT_TRUE(testsupport::HoldsFor(300, [&] { return testsupport::ReadBytes(folder.Path(kPart)).size() == cut.size(); }));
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
  ExpectBox("The folder for the copies does not exist.", "Information", "OK", dlg);
  EXPECT_TRUE(IsShown(dlg));
  EXPECT_FALSE(IsEnabled(Ctl(dlg, 3)));
  EXPECT_FALSE(IsEnabled(Ctl(dlg, 4)));
  ASSERT_TRUE(Click(Ctl(dlg, 2)));
  EXPECT_TRUE(WaitForWindowGone(dlg));
}


// A read-only disk mounted on a folder for the test's length (mounting needs root).
class ReadOnlyDisk {
 public:
  explicit ReadOnlyDisk(const std::string& folder) : unix_(testsupport::UnixPath(folder)) {
    while (unix_.size() > 1 && unix_.back() == '/') unix_.pop_back();
    if (testsupport::StartUnix("/bin/mount -t tmpfs -o ro,size=64k kxro " + unix_))
      ok_ = testsupport::WaitUntil([&] { return testsupport::Mounted(unix_); }, 10000);
  }
  ~ReadOnlyDisk() {
    if (ok_ && testsupport::StartUnix("/bin/umount -l " + unix_))
      testsupport::WaitUntil([&] { return !testsupport::Mounted(unix_); }, 10000);
  }
  bool Ok() const { return ok_; }

 private:
  std::string unix_;
  bool ok_ = false;
};

// Dorrak run from a program folder of its own, whose folder for the copies
// is a read-only disk.
class DorrakReadOnlyFolderTest : public InProgramFolder<DorrakCopyTest> {
 protected:
  DorrakReadOnlyFolderTest() : InProgramFolder("dorrak-readonly", "Z:\\tmp") {}
};

TEST_F(DorrakReadOnlyFolderTest, AFolderThatCannotBeWrittenSaysSoAndNotThatItIsMissing) {
  CopyFolder folder(folder_->Path());
  ReadOnlyDisk disk(folder_->Path() + "Mpeg");
  if (!disk.Ok()) GTEST_SKIP() << "ReadOnlyMount: no read-only disk could be mounted here (it needs root)";
  HWND dlg = OpenCopyDialog({0});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 3));
  ExpectBox(DorrakText("IDS_COPY_NOT_WRITABLE"), "Information", "OK", dlg);
  ASSERT_TRUE(Click(Ctl(dlg, 2)));
  EXPECT_TRUE(WaitForWindowGone(dlg));
  EXPECT_TRUE(folder.Files().empty());
}

// Dorrak run from a program folder of its own, whose folder for the copies
// is a small disk of the test's own.
class DorrakSmallDiskCopyTest : public InProgramFolder<DorrakCopyTest> {
 protected:
  DorrakSmallDiskCopyTest() : InProgramFolder("dorrak-smalldisk", "Z:\\tmp") {}
};

TEST_F(DorrakSmallDiskCopyTest, ACopyTheDiskCannotTakeWholeStaysUnderItsIncompleteNameAndSaysTheDiskIsFull) {
  const char kFirst[] = "20260101-120000-01000301.mp4";
  const char kFirstPart[] = "20260101-120000-01000301_part.mp4", kSecondPart[] = "20260203-040506-12252309_part.mp4";
  const std::vector<uint8_t> first = Sectors("20260101-120000-01000301.mp4");
  const std::vector<uint8_t> second = Sectors("20260203-040506-12171704.mp4");
  constexpr uint64_t kPage = 4096;
  ASSERT_GT(second.size(), kPage);
  struct Case {
    uint64_t free;
    std::vector<std::string> whole, cut;  // the copies under their names and cut ones
  };
  const Case cases[] = {
      {0, {}, {kFirstPart, kSecondPart}},
      // Room for the first copy and a page of the second.
      {(first.size() + kPage - 1) / kPage * kPage + kPage, {kFirst}, {kSecondPart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + " bytes free");
    CopyFolder folder(folder_->Path());
    testsupport::NearlyFullDisk disk(c.free, folder_->Path() + "Mpeg");
    ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
    HWND dlg = OpenCopyDialog({0, 1});
    ASSERT_NE(dlg, nullptr);
    ClickAsync(Ctl(dlg, 3));
    ExpectBox(IncompleteBox(c.cut, "IDS_COPY_DISK_FULL"), DorrakText("IDM_TITLE_ALARM"));
    ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
    std::vector<std::string> expected = c.whole;
    expected.insert(expected.end(), c.cut.begin(), c.cut.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(disk.Files(), expected) << "a cut copy under a recording's name";
    if (!c.whole.empty()) {
      EXPECT_EQ(testsupport::ReadBytes(disk.Folder() + "\\" + kFirst), first);
    }
    // A cut copy holds the start of its file, as far as the disk took it.
    for (const std::string& name : c.cut) {
      const std::vector<uint8_t>& source = name == kFirstPart ? first : second;
      const std::vector<uint8_t> cut = testsupport::ReadBytes(disk.Folder() + "\\" + name);
      EXPECT_LT(cut.size(), source.size()) << name;
      EXPECT_TRUE(cut.size() <= source.size() && std::equal(cut.begin(), cut.end(), source.begin())) << name;
    }
    // Each case opens the disk anew.
    PostMessageA(frame_, WM_CLOSE, 0, 0);
    if (!app_.WaitExit(5000)) app_.Kill();
    if (&c != &cases[std::size(cases) - 1]) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
  }
}

// The items of a tree, one a line, indented by depth.
std::string Outline(const std::vector<TreeItem>& items, int depth = 0) {
  std::string out;
  for (const TreeItem& item : items)
    out += "\n" + std::string(size_t(depth) * 2, ' ') + item.text + Outline(item.children, depth + 1);
  return out;
}

// Dorrak run from a folder of its own at the top of drive C:. On its way to
// the start folder wine's folder browser lists every folder beside each one
// it passes, and matches each by its item id, write time included, against
// what it listed when it opened: through the checkout and the tests' folder,
// which the other tests write all the time, that walk took seconds and could
// stop short. Here the walk passes this folder alone, and it stays quiet.
class DorrakChooserTest : public InProgramFolder<DorrakCopyTest> {
 protected:
  DorrakChooserTest() : InProgramFolder("dorrak-chooser", "C:\\") {}
};

TEST_F(DorrakChooserTest, TheFolderChooserOpensAtTheFolderAndADriveRootKeepsOneBackslash) {
  CopyFolder folder(folder_->Path());
  const char kName[] = "20260101-120000-01000301.mp4";
  const std::string onRoot = std::string("C:\\") + kName;
  DeleteFileA(onRoot.c_str());
  HWND dlg = OpenCopyDialog({0});
  ASSERT_NE(dlg, nullptr);
  ClickAsync(Ctl(dlg, 4));
  // The shell's browser, owned by the copy dialog, over the computer's drives.
  WindowQuery q;
  q.cls = "#32770";
  q.pid = app_.Pid();
  HWND browser = nullptr;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (HWND w : FindTopWindows(q))
          if (w != dlg) browser = w;
        return browser != nullptr;
      },
      10000));
  EXPECT_EQ(GetWindow(browser, GW_OWNER), dlg);
  ChildQuery title;
  title.text = "Choose the folder for the copies";
  EXPECT_NE(FindChild(browser, title), nullptr);
  ChildQuery treeQuery;
  treeQuery.cls = "SysTreeView32";
  HWND tree = FindChild(browser, treeQuery);
  ASSERT_NE(tree, nullptr);
  // It opens at the folder the copies would go to (the walk there lists
  // every folder on the way: a hang bound, not a speed).
  EXPECT_TRUE(testsupport::WaitUntil([&] { return SelectedTreeItem(tree) == "Mpeg"; }, 20000))
      << "selected: \"" << SelectedTreeItem(tree) << "\"; the tree as far as it was opened:" << Outline(TreeItems(tree));
  // The root of drive C: chosen, under the computer's item or at the top.
  std::vector<std::string> drive;
  std::string seen;
  for (const TreeItem& item : TreeItems(tree)) {
    seen += item.text + ";";
    if (item.text.find("C:") != std::string::npos) drive = {item.text};
    for (const TreeItem& child : item.children) {
      seen += child.text + ";";
      if (drive.empty() && child.text.find("C:") != std::string::npos) drive = {item.text, child.text};
    }
  }
  ASSERT_FALSE(drive.empty()) << seen;
  ASSERT_TRUE(SelectTreeItem(tree, drive));
  ChildQuery ok;
  ok.id = IDOK;
  ASSERT_TRUE(Click(FindChild(browser, ok)));
  ASSERT_TRUE(WaitForWindowGone(browser));
  ClickAsync(Ctl(dlg, 3));
  ExpectBox("The files were copied.", "Information");
  ASSERT_TRUE(WaitForWindowGone(dlg));
  EXPECT_EQ(testsupport::ReadBytes(onRoot), Sectors(kName));
  EXPECT_TRUE(folder.Files().empty());
  DeleteFileA(onRoot.c_str());
}

// ---- playing

namespace play {
constexpr int kVideo = 102, kPosition = 1018, kPlay = 1008, kPause = 1009, kStop = 1010, kSpeed = 1053,
              kNormal = 1014, kRecord = 1054, kCapture = 1055, kFullScreen = 1001, kSound = 1013, kVolume = 101,
              kInfo = 1052;
constexpr int kWaitMs = 20000;
}  // namespace play

// A folder beside the program for one test (the clips' or the snapshots'),
// or its absence.
class SideFolder {
 public:
  SideFolder(const char* name, bool make) : path_(OwnFolder() + name + "\\") {
    testsupport::RemoveTree(path_);
    if (make) CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~SideFolder() { testsupport::RemoveTree(path_); }
  std::vector<std::string> Files() const { return testsupport::FilesIn(path_); }
  std::string Path(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

class DorrakPlayTest : public DorrakTest {
 protected:
  void TearDown() override {
    if (dlg_ && IsWindow(dlg_)) PostMessageA(dlg_, WM_CLOSE, 0, 0);
    DorrakTest::TearDown();
  }
  // The playback dialog for one row of a session of the image.
  void OpenPlayDialog(const char* image, int session, int row) {
    ASSERT_TRUE(images_.Set("1", Data(image)));
    ASSERT_NO_FATAL_FAILURE(ChooseDisk(0));
    ASSERT_TRUE(SelectSession(session));
    ASSERT_TRUE(SelectListViewRow(Ctl(kList), row));
    ListMenu(0, row);
    dlg_ = WaitForModal(frame_);
    ASSERT_NE(dlg_, nullptr);
  }
  HWND P(int id) { return Ctl(dlg_, id); }
  bool On(int id) { return IsEnabled(P(id)); }
  std::vector<std::string> Info() { return ListBoxItems(P(play::kInfo)); }
  // Which of play, pause, stop, speed, normal, record, capture, full screen, position are enabled.
  std::string Enabled() {
    std::string s;
    for (int id : {play::kPlay, play::kPause, play::kStop, play::kSpeed, play::kNormal, play::kRecord, play::kCapture,
                   play::kFullScreen, play::kPosition})
      s += On(id) ? '1' : '0';
    return s;
  }
  bool WaitEnabled(const std::string& want) {
    return testsupport::WaitUntil([&] { return Enabled() == want; }, play::kWaitMs);
  }
  bool Bars() { return testsupport::ShowsColourBars(P(play::kVideo)); }
  bool WaitBars() { return testsupport::WaitUntil([&] { return Bars(); }, play::kWaitMs); }
  int Timer(const char* name) { return TimerState(dlg_, name); }
  // The lower third of the picture, where the square moves from frame to frame.
  testsupport::Image Lower() {
    testsupport::Image all = CaptureClient(P(play::kVideo));
    testsupport::Image part;
    part.width = all.width;
    part.height = all.height / 3;
    part.pixels.assign(all.pixels.end() - static_cast<std::ptrdiff_t>(part.width) * part.height, all.pixels.end());
    return part;
  }
  // Starts the file and waits for its picture.
  void Play() {
    ASSERT_TRUE(Click(P(play::kPlay)));
    ASSERT_TRUE(WaitBars()) << "no colour bars in the video window";
  }

  HWND dlg_ = nullptr;
};

TEST_F(DorrakPlayTest, PlaysTheBarsAndStopsAtTheEndOfTheSectorsThenPlaysAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("disk.img", 0, 0));
  EXPECT_EQ(GetText(dlg_), "Playback");
  // Before playing, the video window shows its own ground and only play is enabled.
  EXPECT_TRUE(WaitForClientPixel(P(play::kVideo), 20, 20, Rgb(32, 32, 96)));
  EXPECT_EQ(Enabled(), "100000000");
  EXPECT_FALSE(On(play::kSound));
  EXPECT_FALSE(On(play::kVolume));
  EXPECT_TRUE(Info().empty());
  const std::vector<std::string> facts{"Channel:1",       "Quality:Better", "Type:Manual", "Start:2026-01-01 12:00:00",
                                       "End:2026-01-01 12:00:02", "Speed:1.0 x"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(Play());
    EXPECT_EQ(Enabled(), "011111111");
    EXPECT_TRUE(On(play::kSound)) << "the file has sound";
    EXPECT_TRUE(On(play::kVolume));
    EXPECT_EQ(Info(), facts);
    EXPECT_EQ(SendMessageA(P(play::kPosition), TBM_GETRANGEMAX, 0, 0), 2);
    EXPECT_EQ(Timer("PlayPosition"), 2);
    // The last sector read, the dialog stops the player by itself: the panel
    // stopped, the slider at 0, the end timer stopped again.
    ASSERT_TRUE(WaitEnabled("100000000")) << Enabled();
    EXPECT_EQ(TrackBarPos(P(play::kPosition)), 0);
    EXPECT_EQ(Timer("PlayDataEnd"), 1);
    EXPECT_EQ(Timer("PlayPosition"), 1);
    EXPECT_FALSE(On(play::kSound));
  }
}

TEST_F(DorrakPlayTest, AnUnreadableSectorMidFileStopsThePlaybackAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("bad.img", 0, 0));
  ASSERT_TRUE(Click(P(play::kPlay)));
  ExpectBox(DorrakText("IDS_PLAY_UNREADABLE"), DorrakText("IDD_M_TITLE2"));
  ASSERT_TRUE(WaitEnabled("100000000")) << Enabled();
  EXPECT_EQ(TrackBarPos(P(play::kPosition)), 0);
}

TEST_F(DorrakPlayTest, PauseHoldsThePictureStepAndSpeedsFollowThePanel) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  EXPECT_EQ(HintOf(P(play::kPause)), "Pause");
  EXPECT_EQ(HintOf(P(play::kPlay)), "Play");

  ASSERT_TRUE(Click(P(play::kPause)));
  EXPECT_EQ(Enabled(), "111000011");
  EXPECT_EQ(HintOf(P(play::kPause)), "Play");
  EXPECT_EQ(HintOf(P(play::kPlay)), "Step");
  EXPECT_EQ(Timer("PlayPosition"), 1);
  // Paused, the picture holds: once the frames under way are shown, the
  // moving square stays where it is.
  testsupport::Image held;
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        held = Lower();
        return testsupport::HoldsFor(800, [&] { return Lower().pixels == held.pixels; });
      },
      play::kWaitMs));

  // A step: under wine the engine cannot step and says so in a box.
  ClickAsync(P(play::kPlay));
  MessageBoxInfo box;
  if (WaitForMessageBox(app_.Pid(), box, 3000)) {
    EXPECT_TRUE(PressMessageBoxButton(box, "OK"));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd));
  } else {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Lower().pixels != held.pixels; }, play::kWaitMs));
  }
  EXPECT_EQ(Enabled(), "111000011") << "still paused";

  // Resumed: the square moves again.
  ASSERT_TRUE(Click(P(play::kPause)));
  EXPECT_EQ(Enabled(), "011111111");
  EXPECT_EQ(HintOf(P(play::kPause)), "Pause");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Lower().pixels != held.pixels; }, play::kWaitMs));
  EXPECT_EQ(Timer("PlayPosition"), 2);

  // Speeds: each change replaces the speed line; the list keeps six lines.
  struct Speed {
    int position;
    const char* line;
  };
  for (const Speed& s : {Speed{8000, "Speed:4.0 x"}, Speed{1000, "Speed:0.5 x"}, Speed{500, nullptr}}) {
    SCOPED_TRACE(s.position);
    SetTrackBar(P(play::kSpeed), s.position);
    ASSERT_TRUE(Sync(dlg_));
    const std::vector<std::string> info = Info();
    ASSERT_EQ(info.size(), 6u);
    if (s.line) {
      EXPECT_EQ(info.back(), s.line);
    }
    EXPECT_TRUE(WaitBars()) << "still playing";
  }
  ASSERT_TRUE(Click(P(play::kNormal)));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(TrackBarPos(P(play::kSpeed)), 2000);
  EXPECT_EQ(Info().back(), "Speed:1.0 x");
  EXPECT_EQ(Info().size(), 6u);

  ASSERT_TRUE(Click(P(play::kStop)));
  EXPECT_EQ(Enabled(), "100000000");
  EXPECT_EQ(HintOf(P(play::kPause)), "Pause");
}

TEST_F(DorrakPlayTest, ThePositionSliderSeeksAndFollowsThePlayTime) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  HWND slider = P(play::kPosition);
  // The file's first frame is at 06:00:00, its last at 06:01:59.
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 119);
  // Pressed on its thumb, the slider no longer follows the play time;
  // dragged off the slider over the picture and released there, playback
  // goes on from where the thumb was left and the slider follows again.
  const RECT thumb = TrackBarThumb(slider);
  ASSERT_GT(thumb.right, thumb.left);
  const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  RECT bar{};
  GetClientRect(slider, &bar);
  const POINT off{bar.right / 2, -40};
  ASSERT_TRUE(RealMouseDown(slider, grip.x, grip.y));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Timer("PlayPosition") == 1; }, 5000));
  for (int step = 1; step <= 4; ++step)
    ASSERT_TRUE(RealMouseMove(slider, grip.x + (off.x - grip.x) * step / 4, grip.y + (off.y - grip.y) * step / 4));
  const int held = TrackBarPos(slider);
  EXPECT_EQ(Timer("PlayPosition"), 1) << "held, the slider does not follow";
  ASSERT_TRUE(RealMouseUp(slider, off.x, off.y));
  ASSERT_TRUE(WaitForPostedTaken(dlg_));
  const int sought = TrackBarPos(slider);
  EXPECT_GE(sought, 40);
  EXPECT_EQ(sought, held) << "the seek goes where the thumb was left";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Timer("PlayPosition") == 2; }, 5000));
  int pos = -1;
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        pos = TrackBarPos(slider);
        return pos > sought && pos <= sought + 10;
      },
      play::kWaitMs))
      << "slider at " << pos << " after a seek to " << sought;
  EXPECT_TRUE(Bars());
}

TEST_F(DorrakPlayTest, ClipsAndSnapshotsGoBesideTheProgram) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  {
    // Without the folders the operator is told so.
    SideFolder clips("Mpeg", false), shots("Picture", false);
    ASSERT_TRUE(Click(P(play::kRecord)));
    ExpectBox("The folder for clips does not exist.", "Information");
    ASSERT_TRUE(Click(P(play::kRecord)));
    ASSERT_TRUE(Click(P(play::kCapture)));
    ExpectBox("The folder for snapshots does not exist.", "Information");
  }
  SideFolder clips("Mpeg", true), shots("Picture", true);
  ASSERT_TRUE(Click(P(play::kCapture)));
  // The picture is written under a name of its own and takes its name once
  // whole: the folder then holds it alone.
  std::vector<std::string> made;
  const std::string writing = ".writing";
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        made = shots.Files();
        return made.size() == 1 && (made[0].size() < writing.size() ||
                                    made[0].compare(made[0].size() - writing.size(), writing.size(), writing) != 0);
      },
      play::kWaitMs))
      << made.size() << " files, the first " << (made.empty() ? std::string() : made[0]);
  // "%d%02d%02d-%02d%02d%02d.bmp" of the play time.
  EXPECT_EQ(made[0].size(), 19u) << made[0];
  EXPECT_EQ(made[0].rfind("20260105-06", 0), 0u) << made[0];
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return testsupport::ShowsColourBars(testsupport::LoadBmp(shots.Path(made[0]))); }, play::kWaitMs))
      << "the snapshot holds the bars";

  ASSERT_TRUE(Click(P(play::kRecord)));
  EXPECT_TRUE(IsChecked(P(play::kRecord)));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        made = clips.Files();
        return made.size() == 1 && testsupport::ReadBytes(clips.Path(made[0])).size() > 4096;
      },
      play::kWaitMs));
  // Stopping ends the clip and closes its file.
  ASSERT_TRUE(Click(P(play::kStop)));
  EXPECT_EQ(Enabled(), "100000000");
  ASSERT_EQ(clips.Files().size(), 1u);
  const std::string name = clips.Files()[0];
  // The stream-file pattern: the play time, then the file's channel and codes.
  EXPECT_EQ(name.size(), 28u) << name;
  EXPECT_EQ(name.rfind("20260105-06", 0), 0u) << name;
  EXPECT_EQ(name.substr(15), "-02000301.mp4") << name;
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(clips.Path(name));
  const std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 512));
  EXPECT_NE(text.find("0.0.0.0"), std::string::npos);
  EXPECT_NE(text.find(" Channel2"), std::string::npos);
  // Closed: the file can be removed.
  EXPECT_TRUE(DeleteFileA(clips.Path(name).c_str()));
}

TEST_F(DorrakPlayTest, AFileWithoutSoundLeavesSoundOff) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("disk.img", 0, 2));
  ASSERT_TRUE(Click(P(play::kPlay)));
  ASSERT_TRUE(WaitEnabled("011111111"));
  EXPECT_FALSE(On(play::kSound));
  EXPECT_FALSE(On(play::kVolume));
  ASSERT_TRUE(Click(P(play::kStop)));
}

TEST_F(DorrakPlayTest, SoundButtonAndVolumeSlider) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_TRUE(Click(P(play::kPlay)));
  ASSERT_TRUE(WaitEnabled("011111111"));
  HWND volume = P(play::kVolume);
  ASSERT_TRUE(On(play::kSound));
  ASSERT_TRUE(On(play::kVolume));
  ASSERT_TRUE(IsChecked(P(play::kSound)));
  // The thumb is light grey while it is dragged, 8 pixels wide at
  // 7 + 68 x value / 3000 - 5 of the 80-pixel slider.
  const uint32_t grey = Rgb(220, 220, 220);
  struct Press {
    int x;        // where the slider is pressed
    int thumb;    // the thumb's middle
  };
  for (const Press& p : {Press{72, 74}, Press{8, 6}, Press{40, 40}}) {
    SCOPED_TRACE(p.x);
    ASSERT_TRUE(RealMouseDown(volume, p.x, 13));
    EXPECT_TRUE(WaitForClientPixel(volume, p.thumb, 13, grey));
    ASSERT_TRUE(RealMouseUp(volume, p.x, 13));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return CaptureClient(volume).At(p.thumb, 13) != grey; }, 10000));
  }
  // Sound off: the slider is off and shows only its ground.
  ASSERT_TRUE(Click(P(play::kSound)));
  EXPECT_FALSE(IsChecked(P(play::kSound)));
  EXPECT_FALSE(On(play::kVolume));
  ASSERT_TRUE(Click(P(play::kSound)));
  EXPECT_TRUE(On(play::kVolume));
}

TEST_F(DorrakPlayTest, AVolumeDragCutShortByTheEndOfTheFileIsOver) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("disk.img", 0, 0));
  ASSERT_TRUE(Click(P(play::kPlay)));
  ASSERT_TRUE(WaitEnabled("011111111"));
  HWND volume = P(play::kVolume);
  ASSERT_TRUE(On(play::kVolume));
  const uint32_t grey = Rgb(220, 220, 220);
  auto anyGrey = [&] {
    const testsupport::Image pic = CaptureClient(volume);
    for (int x = 0; x < pic.width; ++x)
      if (pic.At(x, 13) == grey) return true;
    return false;
  };
  // The operator still holds the thumb, off the slider, when the file ends
  // and the stopped panel turns the slider off.
  ASSERT_TRUE(RealMouseDown(volume, 40, 13));
  ASSERT_TRUE(RealMouseMove(volume, 40, 80));
  EXPECT_TRUE(WaitForClientPixel(volume, 40, 13, grey));
  ASSERT_TRUE(WaitEnabled("100000000")) << Enabled();
  // The panel's buttons and the slider change in one go of the program,
  // which this process may see half done.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !On(play::kVolume); }, 5000));
  ASSERT_TRUE(RealMouseUp(volume, 40, 80));
  // Played again, the slider shows a thumb at rest, and the pointer passing
  // over it without a button moves nothing.
  ASSERT_TRUE(Click(P(play::kPlay)));
  ASSERT_TRUE(WaitEnabled("011111111"));
  ASSERT_TRUE(On(play::kVolume));
  ASSERT_TRUE(WaitForPostedTaken(dlg_));
  for (int x : {8, 72, 40}) ASSERT_TRUE(RealMouseMove(volume, x, 13));
  EXPECT_TRUE(testsupport::HoldsFor(500, [&] { return !anyGrey(); })) << "the slider is still dragged";
  ASSERT_TRUE(RealMouseMove(volume, 40, 80));
  ASSERT_TRUE(Click(P(play::kStop)));
}

TEST_F(DorrakPlayTest, TheSpeedSliderDraggedOffItselfKeepsTheSpeedItWasLeftAt) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  HWND speed = P(play::kSpeed);
  ASSERT_EQ(TrackBarPos(speed), 2000);
  const RECT thumb = TrackBarThumb(speed);
  ASSERT_GT(thumb.right, thumb.left);
  const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  // Every step of the drag replaces the speed line; beyond the slider's end,
  // under it, the thumb stays at the end; the release comes there.
  ASSERT_TRUE(RealMouseDown(speed, grip.x, grip.y));
  RECT bar{};
  GetClientRect(speed, &bar);
  for (int step = 1; step <= 4; ++step)
    ASSERT_TRUE(RealMouseMove(speed, grip.x + (bar.right + 60 - grip.x) * step / 4, grip.y + 30 * step / 4));
  ASSERT_TRUE(RealMouseUp(speed, bar.right + 60, grip.y + 30));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(TrackBarPos(speed), 8000);
  const std::vector<std::string> info = Info();
  ASSERT_EQ(info.size(), 6u);
  EXPECT_EQ(info.back(), "Speed:4.0 x");
  EXPECT_TRUE(WaitBars()) << "still playing";
  ASSERT_TRUE(Click(P(play::kStop)));
}

TEST_F(DorrakPlayTest, TheVideoWindowKeepsToTheDialogAndFullScreenAsks) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  // The video window is the client area but the 140 pixels at the bottom.
  RECT client{};
  GetClientRect(dlg_, &client);
  const RECT video = ScreenRect(P(play::kVideo));
  EXPECT_EQ(video.right - video.left, client.right);
  EXPECT_EQ(video.bottom - video.top, client.bottom - 140);
  ASSERT_TRUE(SetWindowPos(dlg_, nullptr, 0, 0, 700, 650, SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(Sync(dlg_));
  GetClientRect(dlg_, &client);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        const RECT v = ScreenRect(P(play::kVideo));
        return v.right - v.left == client.right && v.bottom - v.top == client.bottom - 140;
      },
      5000));
  EXPECT_TRUE(WaitBars()) << "the picture fills the larger window";
  // Full screen from the panel: the picture covers the screen.
  ASSERT_TRUE(Click(P(play::kFullScreen)));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ShowsColourBars(CaptureScreen()); }, play::kWaitMs));
}

// The picture at its own size (the video window 352 x 288): the time and the
// bit rate over it keep apart, blank columns between them.
TEST_F(DorrakPlayTest, TheOnScreenTimeAndBitRateKeepApart) {
  for (char digit = '1'; digit <= '9'; ++digit)
    ASSERT_EQ(testsupport::SystemFontWidth(std::string(1, digit)), testsupport::SystemFontWidth("0"))
        << "the time's width is that of any of the file's times";
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  const RECT v = ScreenRect(P(play::kVideo)), d = ScreenRect(dlg_);
  ASSERT_TRUE(SetWindowPos(dlg_, nullptr, 0, 0, (d.right - d.left) + 352 - (v.right - v.left),
                           (d.bottom - d.top) + 288 - (v.bottom - v.top), SWP_NOMOVE | SWP_NOZORDER));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const RECT now = ScreenRect(P(play::kVideo));
        return now.right - now.left == 352 && now.bottom - now.top == 288;
      },
      play::kWaitMs));
  testsupport::OsdTimeAndRate line;
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const testsupport::Image picture = CaptureClient(P(play::kVideo));
        if (!testsupport::ShowsColourBars(picture)) return false;
        line = testsupport::ReadOsdTimeAndRate(picture, "2026-01-05 06:00:00");
        return line.found && line.rateStart > 0;
      },
      play::kWaitMs))
      << "the time and the bit rate show: " << line.Text();
  EXPECT_GE(line.rateStart - line.timeEnd - 1, 3) << line.Text();
}

TEST_F(DorrakPlayTest, AFileThatCannotBeOpenedSaysSoAndStaysStopped) {
  RegistryValues faults{KESTRUM_KEY};
  ASSERT_TRUE(faults.Set("FileOpenFails", DWORD(1)));
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("disk.img", 0, 0));
  // Each press tries again and says so again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ClickAsync(P(play::kPlay));
    ExpectBox("The USB disk cannot be read.", "Warning");
    ASSERT_TRUE(Sync(dlg_));
    EXPECT_EQ(Enabled(), "100000000");
    EXPECT_FALSE(On(play::kSound));
    EXPECT_TRUE(Info().empty());
    EXPECT_EQ(Timer("PlayPosition"), 1);
    EXPECT_TRUE(WaitForClientPixel(P(play::kVideo), 20, 20, Rgb(32, 32, 96))) << "no player draws on the ground";
  }
}

// The folder's last write: a file made in it and removed again changes it.
FILETIME WrittenAt(const std::string& folder) {
  FILETIME t{};
  HANDLE h = CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    GetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  return t;
}

TEST_F(DorrakPlayTest, ASnapshotWithoutAPictureLeavesNoFile) {
  // A recording of sound alone: it plays, and no picture comes. Without
  // pictures to pace it the engine reads on at the disk's speed: a slow
  // disk keeps it playing.
  RegistryValues slow{KESTRUM_KEY};
  ASSERT_TRUE(slow.Set("SectorDelayMs", DWORD(50)));
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("soundonly.img", 0, 0));
  SideFolder shots("Picture", true);
  ASSERT_TRUE(Click(P(play::kPlay)));
  ASSERT_TRUE(WaitEnabled("011111111")) << Enabled();
  EXPECT_TRUE(On(play::kSound)) << "the file has sound";
  EXPECT_FALSE(Bars());
  const FILETIME before = WrittenAt(shots.Path(""));
  // A file made and removed within the tick that stamped the folder would
  // leave its stamp as it was: the clock first goes well past it.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER a{}, b{};
        a.LowPart = now.dwLowDateTime, a.HighPart = now.dwHighDateTime;
        b.LowPart = before.dwLowDateTime, b.HighPart = before.dwHighDateTime;
        return a.QuadPart > b.QuadPart + 500000;  // 50 ms in 100 ns units
      },
      5000));
  // The engine waits for a picture and gives up: the file made for it goes,
  // and the operator is told.
  ClickAsync(P(play::kCapture));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, play::kWaitMs)) << "nothing told";
  ExpectBox(Shown("IDS_SNAPSHOT_NO_PICTURE"), Shown("IDD_M_TITLE2"));
  EXPECT_TRUE(shots.Files().empty());
  const FILETIME after = WrittenAt(shots.Path(""));
  EXPECT_NE(CompareFileTime(&before, &after), 0) << "no file was made for the snapshot";
  EXPECT_EQ(Enabled(), "011111111") << "still playing";
}

// Dorrak run from a program folder of its own, where a small disk of the
// test's own is mounted on its folder for clips or snapshots.
class DorrakSmallDiskPlayTest : public InProgramFolder<DorrakPlayTest> {
 protected:
  DorrakSmallDiskPlayTest() : InProgramFolder("dorrak-smalldisk", "Z:\\tmp") {}
  // The folder beside the program, made for a disk to be mounted on.
  std::string Beside(const char* name) {
    const std::string path = folder_->Path() + name;
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size()
             ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
             : 0;
}

TEST_F(DorrakSmallDiskPlayTest, ASnapshotTheDiskCannotTakeWholeLeavesNoFileAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::string shots = Beside("Picture");
  // The picture is a BMP of more than 300 KiB (the last case shows it): a
  // full disk takes none of it, 300 KiB free a part, 600 KiB all of it.
  struct Case {
    uint64_t free;
    bool whole;
  };
  for (const Case c : {Case{0, false}, Case{300 << 10, false}, Case{600 << 10, true}}) {
    SCOPED_TRACE(std::to_string(c.free) + " bytes free");
    testsupport::NearlyFullDisk disk(c.free, shots);
    ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
    ClickAsync(P(play::kCapture));
    if (!c.whole) {
      ExpectBox(Shown("IDS_SNAPSHOT_NOT_WHOLE"), Shown("IDD_M_TITLE2"));
      // No file, or none but a whole picture: a BMP's header says its size.
      for (const std::string& name : disk.Files()) {
        const std::vector<uint8_t> bytes = testsupport::ReadBytes(disk.Folder() + "\\" + name);
        ADD_FAILURE() << name << ": " << bytes.size() << " bytes, its header says " << U32At(bytes, 2);
      }
    } else {
      // Written under a name of its own, the picture then takes its name.
      std::vector<std::string> made;
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] {
            made = disk.Files();
            return made.size() == 1 && made[0].size() > 4 && made[0].compare(made[0].size() - 4, 4, ".bmp") == 0;
          },
          play::kWaitMs))
          << made.size() << " files, the first " << (made.empty() ? std::string() : made[0]);
      const std::vector<uint8_t> bytes = testsupport::ReadBytes(disk.Folder() + "\\" + made[0]);
      EXPECT_EQ(made[0].size(), 19u) << made[0];
      EXPECT_EQ(U32At(bytes, 2), bytes.size());
      EXPECT_GT(bytes.size(), size_t(300) << 10);
      EXPECT_TRUE(testsupport::ShowsColourBars(testsupport::LoadBmp(disk.Folder() + "\\" + made[0])));
    }
    EXPECT_EQ(Enabled(), "011111111") << "still playing";
  }
}

// The frames of a clip from its start, and where the last whole one ends.
size_t WholeFramesEnd(const std::vector<uint8_t>& clip, size_t* frames) {
  size_t at = 0;
  *frames = 0;
  media::FRAME_HEADER h;
  while (at + media::kFrameHeaderSize <= clip.size() && media::DecodeFrameHeader(&clip[at], clip.size() - at, &h) &&
         at + media::kFrameHeaderSize + h.length <= clip.size()) {
    at += media::kFrameHeaderSize + h.length;
    ++*frames;
  }
  return at;
}

TEST_F(DorrakSmallDiskPlayTest, AClipTheDiskCannotTakeEndsReleasesTheButtonSaysSoAndKeepsWholeFrames) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  const std::string clips = Beside("Mpeg");
  // A full disk takes not even the clip's head; 64 KiB free fill within
  // seconds of the file's two minutes.
  struct Case {
    uint64_t free;
    const char* told;
    bool kept;
  };
  for (const Case c : {Case{0, "IDS_RECORD_NOT_MADE", false}, Case{64 << 10, "IDS_RECORD_CUT", true}}) {
    SCOPED_TRACE(std::to_string(c.free) + " bytes free");
    testsupport::NearlyFullDisk disk(c.free, clips);
    ASSERT_TRUE(disk.Ok()) << "no small disk filled (the test mounts a tmpfs and must run as root)";
    ClickAsync(P(play::kRecord));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, play::kWaitMs)) << "nothing told";
    ExpectBox(Shown(c.told), Shown("IDD_M_TITLE2"));
    EXPECT_FALSE(IsChecked(P(play::kRecord))) << "the record button is released";
    EXPECT_EQ(Enabled(), "011111111") << "the file plays on";
    const std::vector<std::string> made = disk.Files();
    if (!c.kept) {
      EXPECT_TRUE(made.empty()) << made.size() << " files, the first " << made[0];
      continue;
    }
    // The clip under its own name, its frames whole up to its end.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].size(), 28u) << made[0];
    EXPECT_EQ(made[0].substr(15), "-02000301.mp4") << made[0];
    const std::vector<uint8_t> clip = testsupport::ReadBytes(disk.Folder() + "\\" + made[0]);
    EXPECT_GT(clip.size(), size_t(16) << 10);
    EXPECT_LE(clip.size(), size_t(64) << 10);
    size_t frames = 0;
    EXPECT_EQ(WholeFramesEnd(clip, &frames), clip.size()) << "the clip ends with a whole frame (" << frames << ")";
    EXPECT_GT(frames, 1u);
  }
}

TEST_F(DorrakPlayTest, ACutNoticeOfAnEndedClipDoesNotEndTheNextOne) {
  SideFolder clips("Mpeg", true);
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  ASSERT_TRUE(Click(P(play::kRecord)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !clips.Files().empty(); }, play::kWaitMs));
  // The clip ended and the next one asked for, with a cut notice of the
  // first still queued behind: the engine posts it from its own thread.
  PostMessageA(dlg_, WM_USB_PLAY_CLIP, 1, 0);
  PostMessageA(dlg_, WM_PLAY_END, BRENVIK_END_CLIP_CUT, 0);
  ASSERT_TRUE(WaitForPostedTaken(dlg_));
  WindowQuery boxes;
  boxes.cls = "#32770";
  boxes.pid = app_.Pid();
  EXPECT_TRUE(FindTopWindows(boxes).empty()) << "the new clip was told cut";
  EXPECT_TRUE(IsChecked(P(play::kRecord))) << "the new clip records";
  // It grows: the clip being written is the one file not yet under a clip's name.
  auto writing = [&]() -> uint64_t {
    for (const std::string& name : clips.Files())
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") != 0)
        return testsupport::ReadBytes(clips.Path(name)).size();
    return 0;
  };
  const uint64_t now = writing();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return writing() > now + 4096; }, play::kWaitMs)) << "the new clip grows";
  ASSERT_TRUE(Click(P(play::kStop)));
  EXPECT_FALSE(IsChecked(P(play::kRecord)));
  for (const std::string& name : clips.Files()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.size(), 28u) << "every clip under its name once it ended";
    const std::vector<uint8_t> clip = testsupport::ReadBytes(clips.Path(name));
    size_t frames = 0;
    EXPECT_EQ(WholeFramesEnd(clip, &frames), clip.size());
  }
}

TEST_F(DorrakPlayTest, DoubleClicksOnThePictureTurnFullScreenOnAndOff) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  // Where the operator double-clicks: the window under the pointer, the
  // engine's picture on the video window.
  auto doubleClickAt = [](POINT screen) {
    HWND under = WindowFromPoint(screen);
    ASSERT_NE(under, nullptr);
    POINT c = screen;
    ScreenToClient(under, &c);
    SetCursorPos(screen.x, screen.y);
    DoubleClick(under, c.x, c.y);
  };
  const RECT video = ScreenRect(P(play::kVideo));
  ASSERT_NO_FATAL_FAILURE(doubleClickAt(POINT{(video.left + video.right) / 2, (video.top + video.bottom) / 2}));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::ShowsColourBars(CaptureScreen()); }, play::kWaitMs))
      << "no full-screen picture";
  // Again, on the full-screen picture: back in the dialog.
  ASSERT_NO_FATAL_FAILURE(
      doubleClickAt(POINT{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return !testsupport::ShowsColourBars(CaptureScreen()) && Bars(); }, play::kWaitMs))
      << "the picture did not come back to the dialog";
  EXPECT_EQ(Enabled(), "011111111");
}

TEST_F(DorrakPlayTest, ADragBelowTheSmallestSizeIsWidened) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  // A press on the bottom right corner of the frame, moves, a release with
  // the operator's mouse. Wine without a window manager shows no frame to
  // press, so the press alone is told as the frame tells it; the pointer
  // itself goes there, moves and releases.
  auto drag = [&](int width, int height) {
    const RECT w = ScreenRect(dlg_);
    POINT from{w.right - 2, w.bottom - 2};
    POINT to{w.left + width - 2, w.top + height - 2};
    const POINT screenFrom = from;
    ScreenToClient(dlg_, &from);
    ScreenToClient(dlg_, &to);
    ASSERT_TRUE(RealMouseMove(dlg_, from.x, from.y));
    PostMessageA(dlg_, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(screenFrom.x, screenFrom.y));
    ASSERT_TRUE(WaitForPostedTaken(dlg_));
    for (int step = 1; step <= 4; ++step)
      ASSERT_TRUE(RealMouseMove(dlg_, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
    ASSERT_TRUE(RealMouseUp(dlg_, to.x, to.y));
  };
  auto size = [&] {
    const RECT r = ScreenRect(dlg_);
    return std::make_pair(static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  };
  // Under wine the pointer's path through the size loop is not the
  // operator's to the pixel, so each drag ends far below the smallest size:
  // without the widening the dialog would shrink to the system's own least.
  struct Case {
    int startWidth, startHeight;   // set before the drag
    int width, height;             // where the drag ends
  };
  const Case cases[] = {
      {700, 650, 200, 200},
      {520, 900, 100, 150},
      {900, 560, 150, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startWidth) + " x " + std::to_string(c.startHeight));
    ASSERT_TRUE(SetWindowPos(dlg_, nullptr, 0, 0, c.startWidth, c.startHeight, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(Sync(dlg_));
    ASSERT_NO_FATAL_FAILURE(drag(c.width, c.height));
    std::pair<int, int> got;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          got = size();
          return got == std::make_pair(427, 507);
        },
        10000))
        << got.first << " x " << got.second;
    // The panel and the picture follow the client area.
    RECT client{};
    GetClientRect(dlg_, &client);
    const RECT v = ScreenRect(P(play::kVideo));
    EXPECT_EQ(v.right - v.left, client.right);
    EXPECT_EQ(v.bottom - v.top, client.bottom - 140);
  }
}

// A program folder of its own: the language setting lies beside its
// string library.
class DorrakLanguageTest : public InProgramFolder<DorrakPlayTest> {
 protected:
  DorrakLanguageTest() : InProgramFolder("dorrak") {}
  // The language chosen in the setting, then the change told to the frame
  // as the setting dialog's caller would.
  void ChangeLanguage(const std::string& name) {
    ASSERT_TRUE(testsupport::WriteFile(folder_->Path() + "language.ini", "[Language]\r\nCurrent=" + name + "\r\n"));
    language_ = name;
    PostMessageA(frame_, 0x9100, 0, 0);
    ASSERT_TRUE(WaitForPostedTaken(frame_));
    ASSERT_TRUE(Sync(dlg_));
  }
};

TEST_F(DorrakLanguageTest, ALanguageChangeRetitlesTheOpenPlaybackDialog) {
  ASSERT_NO_FATAL_FAILURE(OpenPlayDialog("long.img", 0, 0));
  ASSERT_NO_FATAL_FAILURE(Play());
  ASSERT_TRUE(Click(P(play::kPause)));
  ASSERT_EQ(HintOf(P(play::kPlay)), "Step");

  ASSERT_NO_FATAL_FAILURE(ChangeLanguage("Deutsch"));
  EXPECT_EQ(GetText(dlg_), "Wiedergabe");
  // The tips as the paused state has them.
  EXPECT_EQ(HintOf(P(play::kPlay)), "Einzelbild");
  EXPECT_EQ(HintOf(P(play::kPause)), "Abspielen");
  EXPECT_EQ(HintOf(P(play::kStop)), "Anhalten");
  EXPECT_EQ(HintOf(P(play::kFullScreen)), "Vollbild");
  const std::vector<std::string> info = Info();
  ASSERT_EQ(info.size(), 6u);
  EXPECT_EQ(info[0], "Kanal:2");
  EXPECT_EQ(info[1].substr(info[1].find(':')), ":Besser");
  EXPECT_EQ(info[2], "Art:Von Hand");
  EXPECT_EQ(info[3], "Beginn:2026-01-05 06:00:00");
  EXPECT_EQ(info[4], "Ende:2026-01-05 06:01:59");
  EXPECT_EQ(info[5], "Geschwindigkeit:1.0 x");
  // Still paused where it was: the texts changed, nothing else.
  EXPECT_EQ(Enabled(), "111000011");
  EXPECT_EQ(SendMessageA(P(play::kPosition), TBM_GETRANGEMAX, 0, 0), 119);

  // And back.
  ASSERT_NO_FATAL_FAILURE(ChangeLanguage("English"));
  EXPECT_EQ(GetText(dlg_), "Playback");
  EXPECT_EQ(HintOf(P(play::kPlay)), "Step");
  EXPECT_EQ(Info().front(), "Channel:2");
}

// ---- layout

// Every text of Dorrak's windows fits its control, in every shipped
// language: the program measures each form as it shows it, with each
// control's own font. The device dialog is measured as it opens, the main
// window with a session chosen, when its status bar tells of it.
class DorrakLayout : public DorrakTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::ProgramFolder>("Dorrak.exe", "kx-dorrak-layout");
    ASSERT_TRUE(folder_->Ok());
    ASSERT_TRUE(testsupport::WriteFile(folder_->Path() + "language.ini",
                                       std::string("[Language]\r\nCurrent=") + GetParam() + "\r\n"));
    program_ = folder_->Exe();
    language_ = GetParam();
    DorrakTest::SetUp();
  }
  void ExpectFits(HWND form, const std::string& shot) {
    ExpectLayoutFits(form, "dorrak_" + shot + "_" + GetParam(), shot);
  }
  std::unique_ptr<testsupport::ProgramFolder> folder_;
};

TEST_P(DorrakLayout, EveryTextFitsItsControl) {
  HWND dlg = OpenDeviceDialog();
  ASSERT_NE(dlg, nullptr);
  const HWND list = Ctl(dlg, kDeviceList);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !ListBoxItems(list).empty(); }, 10000));
  ExpectFits(dlg, "device");
  ASSERT_TRUE(ClickListBoxItem(list, 0));
  ClickAsync(Ctl(dlg, IDOK));
  ASSERT_TRUE(WaitForWindowGone(dlg, 10000));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !ToolBarButtonEnabled(Ctl(kToolBar), kOpen); }, 60000));
  ASSERT_TRUE(SelectSession(0));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Panes().size() == 5 && !Panes()[3].empty(); }, 10000));
  ExpectFits(frame_, "main");
}

INSTANTIATE_TEST_SUITE_P(Languages, DorrakLayout, ::testing::Values("English", "Deutsch"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
