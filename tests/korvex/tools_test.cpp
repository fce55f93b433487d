// The live-view tools. Korvex's own settings as the operator reaches them
// through the local menu: the disconnect time, the overlay, the video
// standard, the version box, the operator's own program, and the idle
// disconnect they lead to; still pictures of the wall's windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/Floatids.h"
#include "client/Keypadids.h"
#include "client/Mainids.h"
#include "media/common/backlinkwalk.h"
#include "media/common/framereader.h"
#include "media/common/longtime.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "client/Settingsids.h"
#include "outside/yarrow/yarrow.h"
#include "suite/messages.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/korvex/recordings.h"
#include "tests/support/busy.h"
#include "tests/support/smalldisk.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

// Places of the local menu: the settings submenu comes first, then the log and
// the operator's program.
constexpr int kSettingsMenu = 0;
constexpr int kThirdSoftItem = 2;
enum SettingsItem { kDisconnectTimeItem = 1, kOsdItem = 4, kVideoFormatItem = 5, kSetThirdSoftItem = 6, kVersionItem = 7 };

// The host book of one recorder with the root's settings replaced by `root`
// (the attributes after the element's name).
std::string BookWithRoot(const std::string& root, int port = 5000) {
  std::string book = HostBookXml({{"Gate", "127.0.0.1", port, 2, {{"Door", 0, 30, 20}, {"Yard", 0, 60, 40}}}});
  const size_t from = book.find("<HostBook ") + 10;
  const size_t to = book.find('>', from);
  return book.replace(from, to - from, root);
}

// The value of a root attribute in the file as Korvex left it; "<absent>" when missing.
std::string RootAttribute(const std::string& path, const std::string& name) {
  std::string xml;
  if (!ReadFile(path, xml)) return "<no file>";
  const size_t rootAt = xml.find("<HostBook");
  const size_t rootEnd = xml.find('>', rootAt);
  const size_t at = xml.find(" " + name + "=\"", rootAt);
  if (rootAt == std::string::npos || at == std::string::npos || at > rootEnd) return "<absent>";
  const size_t v = at + name.size() + 3;
  return xml.substr(v, xml.find('"', v) - v);
}

HWND OpenBarOver(HWND window, HWND main);

class korvex_Tools : public KorvexSession {
 protected:
  korvex_Tools() : KorvexSession("tools") {}

  void TearDown() override {
    EndTools();
    SetEnvironmentVariableA("KX_IDLE_TICK_MS", nullptr);
    KorvexSession::TearDown();
  }

  void EndTools() {
    for (DWORD pid : started_) {
      if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 5000);
        CloseHandle(h);
      }
    }
    started_.clear();
    ASSERT_TRUE(WaitUntil([&] { return !ToolRunning(); }, kWaitMs));
  }

  // Window 1 live on the book's first channel, through its menu and the connect dialog.
  void ConnectWindowOne() { ConnectWindow(first_, "Door"); }

  // Korvex on the started simulator with window 1 live and the floating bar
  // opened over it; the stream's session byte and channel when asked for.
  void OpenLiveBar(HWND* bar, int* session = nullptr, int* channel = nullptr) {
    ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
    if (session || channel) {
      const std::string started = rec_.Wait("stream-start");
      ASSERT_NE(started, "");
      if (session) *session = std::atoi(Field(started, "session").c_str());
      if (channel) *channel = std::atoi(Field(started, "ch").c_str());
    }
    ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture";
    *bar = OpenBarOver(first_, main_);
    ASSERT_NE(*bar, nullptr) << "no floating bar";
  }

  // The five items of the bar's right-click menu, as Korvex holds them while it shows.
  std::vector<PopupItem> SwitchMenu(HWND bar) {
    std::vector<PopupItem> items;
    for (int attempt = 0; attempt < 3 && items.empty(); ++attempt) {
      CloseMenus();
      MouseClick(bar, 60, 12, true);
      if (!WaitForMenuOpen(bar, 5000)) continue;
      items = PopupItems(bar);
    }
    CloseMenus();
    EXPECT_TRUE(WaitForMenuClosed(bar, kWaitMs));
    return items;
  }

  // A wall window live on a channel of "Gate".
  void ConnectWindow(HWND window, const char* channel) { ConnectLive(window, "Gate", channel); }

  std::string Book() const { return folder_.Path() + "Korvex.xml"; }

  std::vector<HWND> OpenMenus() {
    WindowQuery q;
    q.cls = "#32768";
    q.pid = app_.Pid();
    return FindTopWindows(q);
  }

  void CloseMenus() {
    for (int i = 0; i < 3 && !OpenMenus().empty(); ++i) {
      for (HWND m : OpenMenus()) ClosePopupMenu(m);
      WaitUntil([&] { return OpenMenus().empty(); }, 2000);
    }
  }

  // Chooses an item of the local menu (sub < 0) or of its settings submenu;
  // done tells that the choice took effect.
  void ChooseLocal(int top, int sub, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0 && done()) return;
      ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kLocalConfigBtn));
      HWND menu = WaitForPopupMenu(app_.Pid(), 5000);
      if (!menu) continue;
      if (!WaitForPostedTaken(main_) || !QueryUiState(main_).menuOpen) {
        CloseMenus();
        continue;
      }
      ChoosePopupMenuItem(menu, top);
      if (sub >= 0) {
        HWND inner = nullptr;
        WaitUntil(
            [&] {
              for (HWND m : OpenMenus()) {
                if (m != menu && IsWindowVisible(m)) inner = m;
              }
              return inner != nullptr;
            },
            5000);
        if (!inner) {
          CloseMenus();
          continue;
        }
        ChoosePopupMenuItem(inner, sub);
      }
      if (WaitUntil(done, 8000)) return;
      CloseMenus();
    }
    FAIL() << "the local menu's item " << top << "/" << sub << " did not take effect";
  }

  // Opens a settings dialog of that class through the submenu.
  HWND OpenSettings(int item, const char* cls) {
    WindowQuery q;
    q.cls = cls;
    q.pid = app_.Pid();
    ChooseLocal(kSettingsMenu, item, [&] { return !FindTopWindows(q).empty(); });
    HWND dlg = WaitForWindow(q, kWaitMs);
    // The dialog sets its state when it becomes active.
    if (dlg) WaitForActiveForm(main_, cls, kWaitMs);
    if (dlg) Sync(dlg);
    return dlg;
  }

  HWND Item(HWND dlg, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(dlg, q);
  }

  void Close(HWND dlg, int buttonId) {
    HWND b = Item(dlg, buttonId);
    ASSERT_NE(b, nullptr);
    ClickAsync(b);
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  }

  // A copy of a small ui program under a name of its own; its window is "Ui Demo".
  std::string ToolProgram(const std::string& name) {
    const std::string path = folder_.Path() + name;
    EXPECT_TRUE(CopyFileA((OwnFolder() + "uidemo.exe").c_str(), path.c_str(), FALSE));
    return path;
  }

  HWND WaitForStartedTool() {
    WindowQuery q;
    q.title = "Ui Demo";
    HWND started = WaitForWindow(q, 30000);
    if (started) started_.push_back(ProcessOf(started));
    return started;
  }

  // The file name of the program that owns the window.
  static std::string ProgramOf(HWND window) {
    const std::unique_ptr<void, decltype(&CloseHandle)> process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessOf(window)), &CloseHandle);
    if (!process) return "<no process>";
    char path[MAX_PATH * 2];
    DWORD n = sizeof path;
    if (!QueryFullProcessImageNameA(process.get(), 0, path, &n)) return "<no name>";
    const std::string full(path, n);
    return full.substr(full.find_last_of("\\/") + 1);
  }

  bool ToolRunning() {
    WindowQuery q;
    q.title = "Ui Demo";
    return !FindTopWindows(q).empty();
  }

  // The platform's open-file dialog Korvex shows for the operator's program.
  HWND WaitForProgramChooser() {
    WindowQuery q;
    q.title = English("ID_THIRDSOFT_C");
    q.pid = app_.Pid();
    return WaitForWindow(q, 3 * kWaitMs);
  }

  void ChooseFile(HWND chooser, const std::string& path) {
    // The dialog's file-name box (a combo box with an edit in newer layouts).
    HWND field = nullptr;
    for (int id : {0x47c, 0x480}) {
      ChildQuery name;
      name.id = id;
      if (!field) field = FindChild(chooser, name);
    }
    ASSERT_NE(field, nullptr) << "no file-name field";
    ASSERT_TRUE(SetText(field, path));
    ChildQuery open;
    open.id = IDOK;
    HWND ok = FindChild(chooser, open);
    ASSERT_NE(ok, nullptr);
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    ASSERT_TRUE(WaitForWindowGone(chooser, kWaitMs)) << GetText(field);
  }

  void ExpectBox(const char* textId, const char* titleId, const std::vector<std::string>& buttons) {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no box " << textId;
    WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
    EXPECT_EQ(box.text, English(textId));
    EXPECT_EQ(box.title, English(titleId));
    EXPECT_EQ(box.buttons, buttons);
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  }

  // A query of the player engine about the player of a wall window.
  int PlayerQuery(HWND window, int code, int argument = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, YARROW_WM_QUERY, code, argument, SMTO_ABORTIFHUNG, 5000, &result)) return -2;
    return static_cast<int>(static_cast<LRESULT>(result));
  }

  std::string PlayerText(HWND window, int code) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
      const int c = PlayerQuery(window, code, i);
      if (c <= 0) break;
      text += static_cast<char>(c);
    }
    return text;
  }

  bool MessageBoxGone() {
    MessageBoxInfo box;
    return !WaitForMessageBox(app_.Pid(), box, 0);
  }

  bool NoBox(int ms) {
    return HoldsFor(ms, [&] {
      MessageBoxInfo box;
      return !WaitForMessageBox(app_.Pid(), box, 0);
    });
  }

  std::vector<DWORD> started_;
};

TEST_F(korvex_Tools, DisconnectTimeShowsTheBookAndWritesTheChoice) {
  struct Case {
    const char* root;
    int shown;              // radio button checked on opening
    bool boxChecked;        // auto reconnect
    bool boxEnabled;
    int click;              // radio button clicked before OK; 0 none
    const char* wantTime;   // written on OK
    const char* wantReconnect;
  };
  const Case cases[] = {
      // 7 ticks is none of the dialog's times: shown and written back as 30
      // minutes; a missing AutoReconnect counts as on.
      {"DisconnectTime=\"7\" VideoFormat=\"0\"", settingsids::kRB1, true, false, 0, "1", "1"},
      // Never with reconnect off; a time chosen turns the box off.
      {"DisconnectTime=\"0\" AutoReconnect=\"0\"", settingsids::kRB4, false, true, settingsids::kRB3, "3", "0"},
      {"DisconnectTime=\"2\" AutoReconnect=\"1\" OSD=\"x\"", settingsids::kRB2, true, false, settingsids::kRB4, "0",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    if (app_.Running()) app_.Kill();
    ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot(c.root)));
    HWND dlg = OpenSettings(kDisconnectTimeItem, "TDisconnectTimeForm");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetText(dlg), English("ID_DISCONNECTTIME_C"));
    EXPECT_EQ(GetText(Item(dlg, settingsids::kRB1)), "30" + English("IDS_MINUTE"));
    EXPECT_EQ(GetText(Item(dlg, settingsids::kRB3)), "2" + English("IDS_HOUR"));
    for (int id : {settingsids::kRB1, settingsids::kRB2, settingsids::kRB3, settingsids::kRB4})
      EXPECT_EQ(IsChecked(Item(dlg, id)), id == c.shown) << id;
    HWND box = Item(dlg, settingsids::kAutoReconnect);
    EXPECT_EQ(IsChecked(box), c.boxChecked);
    EXPECT_EQ(IsEnabled(box), c.boxEnabled);
    if (c.click) {
      ASSERT_TRUE(Click(Item(dlg, c.click)));
      // Never offers the box without checking it; a time takes it away.
      EXPECT_EQ(IsEnabled(box), c.click == settingsids::kRB4);
      if (c.click != settingsids::kRB4) {
        EXPECT_FALSE(IsChecked(box));
      }
    }
    ASSERT_NO_FATAL_FAILURE(Close(dlg, settingsids::kDisconnectOk));
    ASSERT_TRUE(Sync(main_));
    EXPECT_EQ(RootAttribute(Book(), "DisconnectTime"), c.wantTime);
    EXPECT_EQ(RootAttribute(Book(), "AutoReconnect"), c.wantReconnect);
    // The idle timer runs for a time and stays off for never.
    EXPECT_EQ(TimerState(main_, "Tdisconnect"), std::string(c.wantTime) == "0" ? 1 : 2);
  }

  // Cancel writes nothing.
  HWND dlg = OpenSettings(kDisconnectTimeItem, "TDisconnectTimeForm");
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(Click(Item(dlg, settingsids::kRB2)));
  ASSERT_NO_FATAL_FAILURE(Close(dlg, settingsids::kDisconnectCancel));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(RootAttribute(Book(), "DisconnectTime"), "0");
}

// The times are one group, as in any dialog: Tab passes it once, on its
// checked time, and the arrow keys move the choice.
TEST_F(korvex_Tools, DisconnectTimesAreOneTabStopAndArrowsMoveTheChoice) {
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"2\" AutoReconnect=\"1\"")));
  HWND dlg = OpenSettings(kDisconnectTimeItem, "TDisconnectTimeForm");
  ASSERT_NE(dlg, nullptr);
  HWND rb[4];
  const int ids[] = {settingsids::kRB1, settingsids::kRB2, settingsids::kRB3, settingsids::kRB4};
  for (int i = 0; i < 4; ++i) ASSERT_NE(rb[i] = Item(dlg, ids[i]), nullptr) << i;
  HWND box = Item(dlg, settingsids::kAutoReconnect);
  HWND ok = Item(dlg, settingsids::kDisconnectOk);
  HWND cancel = Item(dlg, settingsids::kDisconnectCancel);
  ASSERT_TRUE(box && ok && cancel);
  auto focused = [&] { return GetText(FocusOf(dlg)); };
  auto chosen = [&] {
    std::string s;
    for (HWND r : rb) s += IsChecked(r) ? '1' : '0';
    return s;
  };
  // 1 hour is the book's choice: the group's stop.
  EXPECT_TRUE(WaitForFocus(rb[1])) << "opened on " << focused();
  struct Step {
    WORD key;
    bool shift;
    HWND focus;
    const char* chosen;
  };
  const Step steps[] = {
      {VK_DOWN, false, rb[2], "0010"},
      {VK_DOWN, false, rb[3], "0001"},
      {VK_RIGHT, false, rb[0], "1000"},   // round from the last to the first
      {VK_UP, false, rb[3], "0001"},      // and back
      {VK_UP, false, rb[2], "0010"},
      {VK_TAB, false, ok, "0010"},        // past the other times; the box is off but for Never
      {VK_TAB, false, cancel, "0010"},
      {VK_TAB, false, rb[2], "0010"},     // back into the group on its checked time
      {VK_TAB, true, cancel, "0010"},
      {VK_TAB, true, ok, "0010"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    if (steps[i].shift) ASSERT_TRUE(RealKeys(dlg, {VK_SHIFT, steps[i].key}));
    else ASSERT_TRUE(RealKeys(dlg, {steps[i].key}));
    EXPECT_TRUE(WaitForFocus(steps[i].focus)) << "focus on " << focused();
    EXPECT_TRUE(WaitUntil([&] { return chosen() == steps[i].chosen; }, 5000)) << chosen();
  }
  EXPECT_FALSE(IsEnabled(box));
  // Enter on OK keeps the time the keys chose.
  ASSERT_TRUE(RealKeys(dlg, {VK_RETURN}));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(RootAttribute(Book(), "DisconnectTime"), "3");
}

// The quality a live picture names in its text follows a change of language
// at once, as the window texts do.
TEST_F(korvex_Tools, TheOverlaysQualityFollowsALanguageChange) {
  if (!rec_.Start("--transport udp --quality 1")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\" OSD=\"6\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  const std::string english = "Door" + English("IDS_OSD_L6") + English("IDS_OSD_L2");
  const std::string german = "Door" + testsupport::ShippedText("Deutsch.lng", "Korvex", "IDS_OSD_L6") +
                             testsupport::ShippedText("Deutsch.lng", "Korvex", "IDS_OSD_L2");
  ASSERT_NE(english, german);
  ASSERT_TRUE(WaitUntil([&] { return PlayerText(first_, kCmdChannelTextAt) == english; }, kWaitMs))
      << PlayerText(first_, kCmdChannelTextAt);
  // As the string library tells the program after the operator's choice.
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(WaitUntil([&] { return PlayerText(first_, kCmdChannelTextAt) == german; }, kWaitMs))
      << PlayerText(first_, kCmdChannelTextAt);
}

TEST_F(korvex_Tools, OverlayAndVideoStandardFollowTheBook) {
  if (!rec_.Start("--transport udp --quality 2")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\" OSD=\"6\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  ASSERT_TRUE(WaitUntil([&] { return PlayerQuery(first_, kCmdOverlayNow) == 6; }, kWaitMs))
      << PlayerQuery(first_, kCmdOverlayNow);
  EXPECT_EQ(PlayerText(first_, kCmdHostTextAt), "Gate");
  EXPECT_EQ(PlayerText(first_, kCmdChannelTextAt), "Door" + English("IDS_OSD_L6") + English("IDS_OSD_L3"));
  HWND osd = OpenSettings(kOsdItem, "TOSDSetForm");
  ASSERT_NE(osd, nullptr);
  EXPECT_EQ(GetText(osd), English("ID_OSDSET_C"));
  const int boxes[] = {settingsids::kHostTime, settingsids::kBitRate, settingsids::kHostName, settingsids::kChannelInfo};
  const bool shown[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IsChecked(Item(osd, boxes[i])), shown[i]) << i;
  ASSERT_TRUE(Click(Item(osd, settingsids::kHostTime)));
  ASSERT_TRUE(Click(Item(osd, settingsids::kBitRate)));
  ASSERT_NO_FATAL_FAILURE(Close(osd, settingsids::kOsdOk));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(RootAttribute(Book(), "OSD"), "5");
  // The open player shows the new overlay at once.
  EXPECT_EQ(PlayerQuery(first_, kCmdOverlayNow), 5);

  // No VideoFormat in the book: PAL; OK without a change writes it and says nothing.
  HWND format = OpenSettings(kVideoFormatItem, "TVideoFormatForm");
  ASSERT_NE(format, nullptr);
  EXPECT_TRUE(IsChecked(Item(format, settingsids::kPal)));
  EXPECT_FALSE(IsChecked(Item(format, settingsids::kNtsc)));
  EXPECT_EQ(GetText(Item(format, settingsids::kNtsc)), "NTSC");
  ASSERT_NO_FATAL_FAILURE(Close(format, settingsids::kFormatOk));
  EXPECT_TRUE(NoBox(500)) << "a box without a change";
  EXPECT_EQ(RootAttribute(Book(), "VideoFormat"), "0");

  // A change is written and the operator is told it waits for the next start.
  format = OpenSettings(kVideoFormatItem, "TVideoFormatForm");
  ASSERT_NE(format, nullptr);
  ASSERT_TRUE(Click(Item(format, settingsids::kNtsc)));
  ClickAsync(Item(format, settingsids::kFormatOk));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_M120", "IDM_TITLE_INFO", {"OK", "Cancel"}));
  ASSERT_TRUE(WaitForWindowGone(format, kWaitMs));
  EXPECT_EQ(RootAttribute(Book(), "VideoFormat"), "1");
  format = OpenSettings(kVideoFormatItem, "TVideoFormatForm");
  ASSERT_NE(format, nullptr);
  EXPECT_TRUE(IsChecked(Item(format, settingsids::kNtsc)));
  ASSERT_NO_FATAL_FAILURE(Close(format, settingsids::kFormatCancel));

  // The version box carries the program's fixed text.
  HWND version = OpenSettings(kVersionItem, "TLocalVersionFM");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(GetText(version), English("ID_LOCALINFO_C"));
  EXPECT_EQ(GetText(Item(version, settingsids::kVersionInfo)), "Korvex  V3.10");
  EXPECT_EQ(GetText(Item(version, settingsids::kReturn)), English("IDCANCEL2"));
  ASSERT_NO_FATAL_FAILURE(Close(version, settingsids::kReturn));
}

TEST_F(korvex_Tools, OperatorsProgramStartsOrIsChosen) {
  ASSERT_TRUE(folder_.Ok());
  const std::string tool = ToolProgram("Tool.exe");
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\" ThirdSoft=\"" + tool + "\"")));
  // A stored program that starts: no dialog.
  SCOPED_TRACE("stored program");
  ChooseLocal(kThirdSoftItem, -1, [&] { return ToolRunning(); });
  ASSERT_NE(WaitForStartedTool(), nullptr);
  WindowQuery chooser;
  chooser.title = English("ID_THIRDSOFT_C");
  chooser.pid = app_.Pid();
  EXPECT_TRUE(HoldsFor(500, [&] { return FindTopWindows(chooser).empty(); })) << "a dialog for a stored program";
  ASSERT_NO_FATAL_FAILURE(EndTools());

  // A stored program that fails opens the chooser; a chosen one that fails
  // to start is not stored.
  if (app_.Running()) app_.Kill();
  const std::string missing = folder_.Path() + "Gone\\Missing.exe";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\" ThirdSoft=\"" + missing + "\"")));
  SCOPED_TRACE("failing program");
  // The platform's file dialog can take many seconds to come up under wine;
  // the main window turning disabled already tells that the choice was taken.
  ChooseLocal(kThirdSoftItem, -1,
              [&] { return !FindTopWindows(chooser).empty() || IsWindowEnabled(main_) == FALSE; });
  HWND dlg = WaitForProgramChooser();
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(WriteFile(folder_.Path() + "Empty.exe", ""));
  ASSERT_NO_FATAL_FAILURE(ChooseFile(dlg, folder_.Path() + "Empty.exe"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_M121", "IDM_TITLE_ERROR", {"OK"}));
  EXPECT_EQ(RootAttribute(Book(), "ThirdSoft"), missing);

  // A chosen program that starts is stored.
  SCOPED_TRACE("chosen program");
  ChooseLocal(kThirdSoftItem, -1,
              [&] { return !FindTopWindows(chooser).empty() || IsWindowEnabled(main_) == FALSE; });
  dlg = WaitForProgramChooser();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(dlg, tool));
  HWND started = WaitForStartedTool();
  ASSERT_NE(started, nullptr) << "the chosen program did not start";
  EXPECT_EQ(ProgramOf(started), "Tool.exe");
  EXPECT_TRUE(WaitUntil([&] { return RootAttribute(Book(), "ThirdSoft") == tool; }, kWaitMs))
      << RootAttribute(Book(), "ThirdSoft");
  ASSERT_NO_FATAL_FAILURE(EndTools());

  // Choosing through the settings only stores the program; the start item
  // then starts that one.
  SCOPED_TRACE("program only chosen");
  const std::string other = ToolProgram("Other.exe");
  ChooseLocal(kSettingsMenu, kSetThirdSoftItem,
              [&] { return !FindTopWindows(chooser).empty() || IsWindowEnabled(main_) == FALSE; });
  dlg = WaitForProgramChooser();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseFile(dlg, other));
  EXPECT_TRUE(WaitUntil([&] { return RootAttribute(Book(), "ThirdSoft") == other; }, kWaitMs))
      << RootAttribute(Book(), "ThirdSoft");
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(HoldsFor(2000, [&] { return !ToolRunning(); })) << "choosing the program started it";
  ChooseLocal(kThirdSoftItem, -1, [&] { return ToolRunning(); });
  started = WaitForStartedTool();
  ASSERT_NE(started, nullptr) << "the stored program did not start";
  EXPECT_EQ(ProgramOf(started), "Other.exe");
  EXPECT_TRUE(HoldsFor(500, [&] { return FindTopWindows(chooser).empty(); })) << "a dialog for a stored program";
}

// Moves the pointer as a user would, until it goes.
class PointerMover {
 public:
  PointerMover()
      : thread_([this] {
          for (int i = 0; moving_; ++i) {
            SetCursorPos(200 + i % 50, 200);
            Sleep(40);
          }
        }) {}
  ~PointerMover() {
    moving_ = false;
    thread_.join();
  }

 private:
  std::atomic<bool> moving_{true};
  std::thread thread_;
};

// The file dialog of the operator's program belongs to Korvex's window and
// opens over it.
TEST_F(korvex_Tools, ProgramChooserOpensOverKorvexsWindow) {
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"")));
  WindowQuery chooser;
  chooser.title = English("ID_THIRDSOFT_C");
  chooser.pid = app_.Pid();
  ChooseLocal(kSettingsMenu, kSetThirdSoftItem,
              [&] { return !FindTopWindows(chooser).empty() || IsWindowEnabled(main_) == FALSE; });
  HWND dlg = WaitForProgramChooser();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), main_);
  const RECT d = ScreenRect(dlg), m = ScreenRect(main_);
  const POINT centre{(d.left + d.right) / 2, (d.top + d.bottom) / 2};
  EXPECT_TRUE(PtInRect(&m, centre)) << "dialog at " << d.left << "," << d.top << " " << d.right - d.left << "x"
                                    << d.bottom - d.top << "; Korvex at " << m.left << "," << m.top << " "
                                    << m.right - m.left << "x" << m.bottom - m.top;
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(WaitForWindowGone(dlg, kWaitMs));
}

TEST_F(korvex_Tools, IdleSessionsAreClosedUntilTheMouseMoves) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  // 50 ticks of 200 ms.
  SetEnvironmentVariableA("KX_IDLE_TICK_MS", "200");
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"50\" AutoReconnect=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on"), "");
  EXPECT_EQ(TimerState(main_, "Tdisconnect"), 2);
  // One use of the mouse between the steps; none while a menu is open, whose
  // choice a pointer moving elsewhere would take away.
  SetCursorPos(300, 300);
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  ASSERT_NE(rec_.Wait("stream-start ch=0"), "");

  // While the mouse moves nothing is closed.
  const int mark = rec_.Mark();
  bool held = false;
  {
    PointerMover mover;
    held = HoldsFor(6000, [&] { return MessageBoxGone() && IsEnabled(Ctl(mainids::kRemoteConfigBtn)); });
  }
  EXPECT_TRUE(held) << "closed while the mouse was used";
  EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 0);

  // Left alone, the live window and the administrator session end and the operator is told.
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_M17", "IDM_TITLE_INFO", {"OK"}));
  EXPECT_NE(rec_.Wait("rx proto=udp cmd=0x1065", kWaitMs, mark), "") << "the stream was not closed";
  EXPECT_NE(rec_.Wait("reports off", kWaitMs, mark), "") << "the administrator stayed logged in";
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }, kWaitMs));
  EXPECT_EQ(TimerState(main_, "Tdisconnect"), 1);
}

// The pictures in the program's "Picture" folder.
std::vector<std::string> Pictures(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "Picture\\*.bmp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

TEST_F(korvex_Tools, SnapshotOnRequestOfAShowingWindowOnly) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture";

  // The platform's own notice (0), a number past the wall and an idle window do nothing.
  for (WPARAM wp : {0, 10, 2}) PostMessageA(main_, WM_SNAPSHOT, wp, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(HoldsFor(500, [&] { return Pictures(folder_.Path()).empty(); })) << "a picture of no window";

  PostMessageA(main_, WM_SNAPSHOT, 1, 0);
  ASSERT_TRUE(WaitUntil([&] { return !Pictures(folder_.Path()).empty(); }, kWaitMs));
  ASSERT_TRUE(WaitForPostedTaken(main_));
  const std::vector<std::string> names = Pictures(folder_.Path());
  ASSERT_EQ(names.size(), 1u);
  // Window 0, then the stream's date and time.
  int fields[6] = {};
  EXPECT_EQ(std::sscanf(names[0].c_str(), "0_%4d%2d%2d-%2d%2d%2d.bmp", &fields[0], &fields[1], &fields[2], &fields[3],
                        &fields[4], &fields[5]),
            6)
      << names[0];
  EXPECT_EQ(names[0].size(), std::string("0_20260101-000000.bmp").size()) << names[0];
  const Image picture = LoadBmp(folder_.Path() + "Picture\\" + names[0]);
  ASSERT_FALSE(picture.Empty()) << "not a picture: " << names[0];
  EXPECT_TRUE(ShowsColourBars(picture)) << names[0];
  EXPECT_TRUE(MessageBoxGone());
}

TEST_F(korvex_Tools, RecordingOfALiveWindowFromTheFloatingBar) {
  if (!rec_.Start("--transport udp --quality 3 --audio 1")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture";
  DoubleClick(first_, 40, 40);
  HWND bar = WaitForForm("TFloat");
  ASSERT_NE(bar, nullptr) << "no floating bar";
  ChildQuery rq;
  rq.id = floatids::kRecordBtn;
  HWND record = FindChild(bar, rq);
  ASSERT_NE(record, nullptr);
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(FilesIn(mpeg).empty());

  MouseClick(record, 10, 10);
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 1; }, kWaitMs)) << "no recording";
  const std::string name = FilesIn(mpeg)[0];
  EXPECT_EQ(name.size(), 28u) << name;
  korvex::StreamFileInfo info;
  ASSERT_TRUE(korvex::ParseStreamFileName(name, &info)) << name;
  EXPECT_EQ(info.channel_number, 1);
  EXPECT_EQ(info.record_type, 0);
  EXPECT_EQ(info.quality, 3);
  EXPECT_EQ(info.audio, 1);
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(255, 255, 0), kWaitMs)) << "light not yellow";
  // Frames go into the file while it records (Korvex holds it unshared).
  const std::string path = mpeg + name;
  auto size = [&] {
    WIN32_FILE_ATTRIBUTE_DATA a;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) ? size_t(a.nFileSizeLow) : size_t(0);
  };
  ASSERT_TRUE(WaitUntil([&] { return size() > korvex::kStreamFileHeaderSize + 4096; }, kWaitMs)) << size();

  // The stream runs a few seconds on, so that its time at the stop differs from the file's making.
  auto seconds = [](const proto::DVRTIME& t) {
    return static_cast<long long>(media::TimeToLong(media::LOCAL_DATE{t.year, t.month, t.day},
                                                    media::LOCAL_TIME{t.hour, t.minute, t.second}));
  };
  auto streamTime = [&] { return static_cast<long long>(static_cast<uint32_t>(PlayerQuery(first_, kCmdPlayTime))); };
  ASSERT_TRUE(WaitUntil([&] { return streamTime() >= seconds(info.start) + 3; }, kWaitMs)) << streamTime();

  MouseClick(record, 10, 10);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(0, 128, 0), kWaitMs)) << "light not green";
  const long long stopped = streamTime();
  // The file is made at the stream's time of the stop.
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes));
  FILETIME localCreated;
  SYSTEMTIME created;
  ASSERT_TRUE(FileTimeToLocalFileTime(&attributes.ftCreationTime, &localCreated) &&
              FileTimeToSystemTime(&localCreated, &created));
  const long long createdAt = media::TimeToLong(
      media::LOCAL_DATE{created.wYear, static_cast<uint8_t>(created.wMonth), static_cast<uint8_t>(created.wDay)},
      media::LOCAL_TIME{static_cast<uint8_t>(created.wHour), static_cast<uint8_t>(created.wMinute),
                        static_cast<uint8_t>(created.wSecond)});
  EXPECT_LE(std::llabs(createdAt - stopped), 1) << createdAt << " " << stopped;
  EXPECT_GE(createdAt - seconds(info.start), 2) << "the creation time is the start's";
  std::string bytes;
  ASSERT_TRUE(ReadFile(path, bytes));
  ASSERT_GT(bytes.size(), korvex::kStreamFileHeaderSize);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  korvex::STREAMFILEHEADER h;
  ASSERT_TRUE(korvex::DecodeStreamFileHeader(data, bytes.size(), &h));
  EXPECT_EQ(h.header_length, 256u);
  EXPECT_EQ(h.record.file_tag, 0u);
  EXPECT_EQ(h.record.hard_disk, 0u);
  EXPECT_EQ(h.record.channel, 0);
  EXPECT_EQ(h.record.audio, 1);
  EXPECT_EQ(h.record.record_type, 0);
  EXPECT_EQ(h.record.quality, 3);
  // The name and the header each read the stream's time: at most a second apart.
  EXPECT_LE(std::llabs(seconds(h.record.start) - seconds(info.start)), 1) << name;
  EXPECT_EQ(h.record.end.year, 0);
  EXPECT_EQ(h.record.file_size, 0u);
  EXPECT_EQ(h.host_name, "Gate");
  EXPECT_EQ(h.channel_name, "Door");
  EXPECT_NE(h.file_handle, 0u);
  EXPECT_EQ(bytes.substr(180, 76), std::string(76, '\0'));  // the card number area
  // Then frames of the stream, whole.
  media::MemorySource source(data + korvex::kStreamFileHeaderSize, bytes.size() - korvex::kStreamFileHeaderSize);
  media::FrameReader reader(source);
  std::vector<uint8_t> payload(1 << 20);
  media::FRAME_HEADER fh;
  int frames = 0;
  while (reader.Next(&fh, nullptr, payload.data(), payload.size()) == media::FrameReader::kFrame) ++frames;
  EXPECT_GT(frames, 5);
  EXPECT_EQ(reader.skipped(), 0u);
  // A folder that cannot take the file: the operator is told where, nothing is left behind.
  ASSERT_TRUE(MoveFileA(mpeg.substr(0, mpeg.size() - 1).c_str(), (folder_.Path() + "Kept").c_str()));
  ASSERT_TRUE(WriteFile(folder_.Path() + "Mpeg", "not a folder"));
  MouseClick(record, 10, 10);
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs));
  EXPECT_EQ(box.text.rfind(English("IDM_M75") + " " + mpeg, 0), 0u) << box.text;
  EXPECT_NE(box.text.find(".mp4 " + English("IDM_M76")), std::string::npos) << box.text;
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(0, 128, 0), kWaitMs)) << "light changed";
}

// The floating bar opened over a wall window by a double click.
HWND OpenBarOver(HWND window, HWND main) {
  DoubleClick(window, 40, 40);
  WaitForPostedTaken(main);
  WindowQuery q;
  q.cls = "TFloat";
  q.pid = ProcessOf(main);
  return WaitForWindow(q, kWaitMs);
}

HWND BarButton(HWND bar, int id) {
  ChildQuery q;
  q.id = id;
  return FindChild(bar, q);
}

// The wall windows the panel shows.
int ShownWallWindows(HWND panel) {
  ChildQuery wq;
  wq.cls = "YarrowVideoWindow";
  int n = 0;
  for (HWND h : FindChildren(panel, wq)) n += IsWindowVisible(h) ? 1 : 0;
  return n;
}

TEST_F(korvex_Tools, FullScreenFromTheBarAndBackToTheSixWindows) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture";
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kSplit6Btn));
  ASSERT_TRUE(WaitUntil([&] { return ShownWallWindows(panel_) == 6; }, kWaitMs)) << ShownWallWindows(panel_);
  HWND bar = OpenBarOver(first_, main_);
  ASSERT_NE(bar, nullptr) << "no floating bar";
  HWND full = BarButton(bar, floatids::kFullScreenBtn);
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(IsEnabled(full));

  // The window leaves the wall and covers the screen, still showing its picture.
  MouseClick(full, 5, 5);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  auto coversScreen = [&] {
    RECT r;
    return GetParent(first_) != panel_ && GetWindowRect(first_, &r) && r.left == 0 && r.top == 0 && r.right == sw &&
           r.bottom == sh;
  };
  ASSERT_TRUE(WaitUntil(coversScreen, kWaitMs)) << "not full screen";
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, kWaitMs));

  // The same button brings the six windows back, the first in its cell.
  ASSERT_TRUE(WaitForPostedTaken(main_));
  MouseClick(full, 5, 5);
  ASSERT_TRUE(WaitUntil([&] { return GetParent(first_) == panel_ && ShownWallWindows(panel_) == 6; }, kWaitMs))
      << ShownWallWindows(panel_);
  RECT r;
  ASSERT_TRUE(GetWindowRect(first_, &r));
  MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  RECT pc;
  GetClientRect(panel_, &pc);
  EXPECT_LT(r.right - r.left, pc.right);
}

// A full-screen window that goes black, because its stream ended or because
// the idle limit closed it, gives the screen back to the wall in its layout.
TEST_F(korvex_Tools, AFullScreenWindowThatClosesGivesTheScreenBackToTheWall) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  const struct {
    const char* name;
    const char* root;
    bool idle;  // closed by the idle limit, else the recorder breaks the stream off
    const char* boxText;
  } cases[] = {
      {"stream end", "DisconnectTime=\"0\" AutoReconnect=\"0\"", false, "IDM_M15"},
      // 40 ticks of 200 ms: 8 s without the mouse.
      {"idle limit", "DisconnectTime=\"40\" AutoReconnect=\"0\"", true, "IDM_M17"},
  };
  SetEnvironmentVariableA("KX_IDLE_TICK_MS", "200");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (app_.Running()) app_.Kill();
    ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot(c.root, rec_.port())));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kSplit6Btn));
    ASSERT_TRUE(WaitUntil([&] { return ShownWallWindows(panel_) == 6; }, kWaitMs)) << ShownWallWindows(panel_);
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ConnectWindowOne());
    const std::string started = rec_.Wait("stream-start", kWaitMs, mark);
    ASSERT_NE(started, "");
    ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture";
    HWND bar = OpenBarOver(first_, main_);
    ASSERT_NE(bar, nullptr) << "no floating bar";
    MouseClick(BarButton(bar, floatids::kFullScreenBtn), 5, 5);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_TRUE(WaitUntil(
        [&] {
          RECT f;
          return GetParent(first_) != panel_ && GetWindowRect(first_, &f) && f.right - f.left == sw &&
                 f.bottom - f.top == sh;
        },
        kWaitMs))
        << "not full screen";

    if (!c.idle) {
      ASSERT_EQ(rec_.Control("kick session=" + Field(started, "session")), "ok");
    }
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 30000)) << "the window was not closed";
    // A stream the recorder ended names its window before why.
    EXPECT_EQ(box.text, c.idle ? English(c.boxText) : "1 " + English("IDM_M16") + "\n" + English(c.boxText));
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    if (c.idle) {
      EXPECT_NE(rec_.Wait("rx proto=udp cmd=0x1065", kWaitMs, mark), "") << "the stream was not closed";
    }
    // The six windows again, the first in its cell.
    ASSERT_TRUE(WaitUntil([&] { return GetParent(first_) == panel_ && ShownWallWindows(panel_) == 6; }, kWaitMs))
        << "left over the screen";
    RECT r, pc;
    ASSERT_TRUE(GetWindowRect(first_, &r));
    MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
    GetClientRect(panel_, &pc);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_LT(r.right - r.left, pc.right);
  }
}

TEST_F(korvex_Tools, ASecondStartOfARecordingWindowCreatesNothing) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  HWND second = WallWindow(1);
  ASSERT_NE(second, nullptr);
  ASSERT_NO_FATAL_FAILURE(ConnectWindow(first_, "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectWindow(second, "Yard"));
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_) && ShowsColourBars(second); }, 30000))
      << "no live pictures";
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND bar = OpenBarOver(first_, main_);
  ASSERT_NE(bar, nullptr);
  HWND record = BarButton(bar, floatids::kRecordBtn);
  MouseClick(record, 10, 10);
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == 1; }, kWaitMs)) << "no recording";
  const std::string first = FilesIn(mpeg)[0];
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(255, 255, 0), kWaitMs)) << "light not yellow";

  // The bar opened over window 2 shows its button up; window 1 is focused
  // again with a single click, which leaves the bar as it is.
  ASSERT_EQ(OpenBarOver(second, main_), bar);
  MouseClick(first_, 30, 30);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  const int mark = rec_.Mark();
  MouseClick(record, 10, 10);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(HoldsFor(1000, [&] { return FilesIn(mpeg) == std::vector<std::string>{first}; }))
      << "a second file for a window that records";
  EXPECT_TRUE(MessageBoxGone());
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(255, 255, 0), kWaitMs)) << "light changed";
  EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 0);

  // The button is down again with the window's recording: the next click ends it.
  MouseClick(record, 10, 10);
  EXPECT_TRUE(WaitForClientPixel(Ctl(mainids::kLightBtn1), 7, 7, Rgb(0, 128, 0), kWaitMs)) << "light not green";
  std::string bytes;
  ASSERT_TRUE(ReadFile(mpeg + first, bytes));
  EXPECT_GT(bytes.size(), korvex::kStreamFileHeaderSize);
  EXPECT_EQ(FilesIn(mpeg), std::vector<std::string>{first});
}

// A live recording onto a small disk that fills: the recording ends with its
// last whole frame, the light turns green, the operator is told in the string
// file's words, and the window stays live. A disk that takes not even the
// header leaves no file and says the file could not be made.
TEST_F(korvex_Tools, ARecordingTheDiskCannotTakeEndsWholeOrLeavesNothingAndTheWindowStaysLive) {
  if (!rec_.Start("--transport udp --audio 1")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar));
  HWND record = BarButton(bar, floatids::kRecordBtn);
  ASSERT_NE(record, nullptr);
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  HWND light = Ctl(mainids::kLightBtn1);
  const int mark = rec_.Mark();
  struct Case {
    uint64_t free;
    bool keeps;  // some frames fit behind the header
  };
  for (const Case& k : {Case{48 << 10, true}, Case{0, false}}) {
    SCOPED_TRACE(std::to_string(k.free) + " bytes free");
    SmallDisk disk(k.free + (64 << 10), mpeg);
    ASSERT_TRUE(disk.Ok()) << "no small disk (the test mounts a tmpfs and must run as root)";
    ASSERT_TRUE(FillDiskLeaving(mpeg + "filler", k.free));
    ASSERT_TRUE(WaitForClientPixel(light, 7, 7, Rgb(0, 128, 0), kWaitMs)) << "light not green";

    MouseClick(record, 10, 10);
    const std::string box = AnswerBox();
    if (k.keeps) {
      EXPECT_EQ(box, English("IDM_RECORD_CUT"));
    } else {
      EXPECT_EQ(box.rfind(English("IDM_M75") + " " + mpeg, 0), 0u) << box;
      EXPECT_NE(box.find(".mp4 " + English("IDM_M76")), std::string::npos) << box;
    }
    EXPECT_TRUE(WaitForClientPixel(light, 7, 7, Rgb(0, 128, 0), kWaitMs)) << "the record light stays on";
    std::vector<std::string> files = FilesIn(mpeg);
    files.erase(std::remove(files.begin(), files.end(), "filler"), files.end());
    if (!k.keeps) {
      EXPECT_TRUE(files.empty()) << files[0];
    } else {
      ASSERT_EQ(files.size(), 1u);
      std::string bytes;
      ASSERT_TRUE(ReadFile(mpeg + files[0], bytes));
      // The header, then frames that add up to the file's end.
      korvex::STREAMFILEHEADER h;
      ASSERT_TRUE(korvex::DecodeStreamFileHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &h));
      const StreamFileFrames frames = FramesOf(bytes);
      EXPECT_GT(frames.frames, 0);
      EXPECT_EQ(korvex::kStreamFileHeaderSize + frames.bytes, bytes.size()) << frames.frames << " whole frames";
      EXPECT_GT(bytes.size(), size_t(16) << 10);
      ASSERT_TRUE(DeleteFileA((mpeg + files[0]).c_str()));
    }
    // The window plays on: no end of its stream, and pictures still come.
    const int pictures = PlayerQuery(first_, kCmdPictures);
    EXPECT_TRUE(WaitUntil([&] { return PlayerQuery(first_, kCmdPictures) > pictures + 5; }, kWaitMs));
    EXPECT_TRUE(ShowsColourBars(first_));
    EXPECT_TRUE(MessageBoxGone());
    EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 0);
    EXPECT_EQ(rec_.Count("close from=" + std::to_string(mark)), 0);
    // The button is up again: the next click starts a new recording.
    EXPECT_EQ(HintOf(record), English("ID_FLOAT_RECORD_BH"));
  }
}

// A snapshot from the floating bar onto a disk with no room, or with room for
// part of the picture: no file in the picture folder, and the operator is
// told the picture could not be made; with room, one whole BMP.
TEST_F(korvex_Tools, ASnapshotTheDiskCannotTakeWholeLeavesNoFileAndSaysSo) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar));
  HWND snap = BarButton(bar, floatids::kSnapBtn);
  ASSERT_NE(snap, nullptr);
  const std::string pictures = folder_.Path() + "Picture\\";
  CreateDirectoryA(pictures.c_str(), nullptr);
  auto made = [&] {
    std::vector<std::string> files = FilesIn(pictures);
    files.erase(std::remove(files.begin(), files.end(), "filler"), files.end());
    return files;
  };
  for (const uint64_t free : {uint64_t(0), uint64_t(64) << 10}) {
    SCOPED_TRACE(std::to_string(free) + " bytes free");
    SmallDisk disk(free + (64 << 10), pictures);
    ASSERT_TRUE(disk.Ok()) << "no small disk (the test mounts a tmpfs and must run as root)";
    ASSERT_TRUE(FillDiskLeaving(pictures + "filler", free));
    MouseClick(snap, 10, 10);
    EXPECT_EQ(AnswerBox(), English("IDM_M71"));
    for (const std::string& name : made()) {
      std::string bytes;
      ReadFile(pictures + name, bytes);
      ADD_FAILURE() << name << ": " << bytes.size() << " bytes";
    }
  }
  SmallDisk roomy(4 << 20, pictures);
  ASSERT_TRUE(roomy.Ok());
  MouseClick(snap, 10, 10);
  ASSERT_TRUE(WaitUntil([&] { return !made().empty(); }, kWaitMs)) << "no picture";
  ASSERT_TRUE(WaitForPostedTaken(main_));
  ASSERT_EQ(made().size(), 1u);
  std::string bytes;
  ASSERT_TRUE(ReadFile(pictures + made()[0], bytes));
  ASSERT_GE(bytes.size(), 54u);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(uint32_t(b[2]) | uint32_t(b[3]) << 8 | uint32_t(b[4]) << 16 | uint32_t(b[5]) << 24, bytes.size());
  EXPECT_GT(bytes.size(), size_t(64) << 10);
  EXPECT_TRUE(ShowsColourBars(LoadBmp(pictures + made()[0])));
  EXPECT_TRUE(MessageBoxGone());
}

// Four windows record their live streams from the floating bar at once while
// every processor is busy: each file holds the frames in the order the
// recorder sent them, every back-link naming the frame stored just before it.
class korvex_ToolsUnderLoad : public korvex_Tools, public ::testing::WithParamInterface<const char*> {};

TEST_P(korvex_ToolsUnderLoad, RecordingsOfFourWindowsKeepTheSendersOrder) {
  if (!rec_.Start(std::string("--channels 4 --transport ") + GetParam())) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  constexpr int kWindows = 4;
  // Seconds of stream time each recording holds at least.
  constexpr long long kSeconds = 4;
  HWND wall[kWindows];
  for (int k = 0; k < kWindows; ++k) ASSERT_NE(wall[k] = WallWindow(k), nullptr) << k;
  const std::string to = " --host 127.0.0.1 --port " + std::to_string(rec_.port()) + " --password 1234";
  for (int k = 0; k < kWindows; ++k) {
    ASSERT_EQ(Mailbox("monitor open --key 1 --channel " + std::to_string(k) + to), 0) << k;
    ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[k]); }, 30000)) << "no view in window " << k + 1;
  }
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(FilesIn(mpeg).empty());
  auto streamTime = [&](int k) { return static_cast<long long>(static_cast<uint32_t>(PlayerQuery(wall[k], kCmdPlayTime))); };

  std::vector<std::string> files;
  {
    testsupport::BusyProcessors busy;
    long long startedAt[kWindows];
    for (int k = 0; k < kWindows; ++k) {
      HWND bar = OpenBarOver(wall[k], main_);
      ASSERT_NE(bar, nullptr) << "no floating bar over window " << k + 1;
      MouseClick(BarButton(bar, floatids::kRecordBtn), 10, 10);
      ASSERT_TRUE(WaitUntil([&] { return FilesIn(mpeg).size() == size_t(k + 1); }, kWaitMs))
          << "no recording of window " << k + 1;
      startedAt[k] = streamTime(k);
    }
    for (int k = 0; k < kWindows; ++k)
      EXPECT_TRUE(WaitUntil([&] { return streamTime(k) >= startedAt[k] + kSeconds; }, 60000))
          << "window " << k + 1 << " at " << streamTime(k) << " since " << startedAt[k];
    files = FilesIn(mpeg);
    ASSERT_EQ(files.size(), size_t(kWindows));
    for (int k = 0; k < kWindows; ++k) {
      HWND bar = OpenBarOver(wall[k], main_);
      ASSERT_NE(bar, nullptr);
      MouseClick(BarButton(bar, floatids::kRecordBtn), 10, 10);
      ASSERT_TRUE(WaitForPostedTaken(main_));
    }
  }
  for (const std::string& name : files) {
    std::string bytes;
    // Korvex holds a recording unshared until it closes it.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(mpeg + name, bytes); }, kWaitMs)) << name << " still open";
    ASSERT_GT(bytes.size(), korvex::kStreamFileHeaderSize) << name;
    const media::BackLinkWalk walk = media::WalkBackLinks(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                          bytes.size(), korvex::kStreamFileHeaderSize);
    EXPECT_GE(walk.frames, uint64_t(kSeconds * 25)) << name;
    EXPECT_EQ(walk.loose, 0u) << name;
    EXPECT_TRUE(walk.Unbroken()) << name << ": " << walk.breaks << " of " << walk.frames
                                 << " frames out of the sender's order, the last at byte " << walk.break_at
                                 << " (back-link " << walk.break_link << ", frame before it " << walk.break_found
                                 << " bytes); reached back " << walk.reached;
  }
  EXPECT_TRUE(MessageBoxGone());
}

INSTANTIATE_TEST_SUITE_P(Transports, korvex_ToolsUnderLoad, ::testing::Values("tcp", "udp", "multicast"));

// The 13 bytes of a camera-control datagram as hex: command, session byte, code, channel, parameter 0.
std::string PtzHex(const char* command, int session, const char* code, int channel) {
  char text[40];
  std::snprintf(text, sizeof text, "0000%s%02x%s%08x0000", command, session, code, channel);
  return text;
}

TEST_F(korvex_Tools, CameraButtonsSendWhileHeldAndSwitchItemsFlip) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  int session = 0, channel = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar, &session, &channel));

  // Press and release, with either mouse button: the press code, then the code + 0x30.
  const struct {
    int id;
    const char* command;
    const char* press;
    const char* release;
  } buttons[] = {
      {floatids::kYunUpBtn, "1066", "e000", "e030"},      {floatids::kYunDownBtn, "1066", "e001", "e031"},
      {floatids::kYunLeftBtn, "1066", "e002", "e032"},    {floatids::kYunRightBtn, "1066", "e003", "e033"},
      {floatids::kZoom1Btn, "1067", "e000", "e030"},      {floatids::kZoom2Btn, "1067", "e001", "e031"},
      {floatids::kLens2Btn, "1067", "e002", "e032"},      {floatids::kLens1Btn, "1067", "e003", "e033"},
      {floatids::kLuminace1Btn, "1068", "e002", "e032"},  {floatids::kLuminace2Btn, "1068", "e003", "e033"},
  };
  bool right = false;
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    HWND button = BarButton(bar, b.id);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(IsEnabled(button));
    const int mark = rec_.Mark();
    MouseDown(button, 4, 4, right);
    const std::string pressed = PtzHex(b.command, session, b.press, channel);
    EXPECT_NE(rec_.Wait("rx proto=udp len=13 hex=" + pressed, kWaitMs, mark), "") << pressed;
    MouseUp(button, 4, 4, right);
    const std::string released = PtzHex(b.command, session, b.release, channel);
    EXPECT_NE(rec_.Wait("rx proto=udp len=13 hex=" + released, kWaitMs, mark), "") << released;
    ASSERT_TRUE(WaitForPostedTaken(main_));
    EXPECT_EQ(rec_.Count("rx proto=udp len=13 from=" + std::to_string(mark)), 2);
    right = !right;
  }

  // Sound off and on again through the player's volume.
  EXPECT_EQ(PlayerQuery(first_, kCmdVolumeNow), 0);
  HWND mute = BarButton(bar, floatids::kMuteBtn);
  ASSERT_NE(mute, nullptr);
  MouseClick(mute, 4, 4);
  EXPECT_TRUE(WaitUntil([&] { return PlayerQuery(first_, kCmdVolumeNow) == -10000; }, kWaitMs));
  MouseClick(mute, 4, 4);
  EXPECT_TRUE(WaitUntil([&] { return PlayerQuery(first_, kCmdVolumeNow) == 0; }, kWaitMs));

  // Switch item 3 of the bar's right-click menu: on, then off.
  for (int state : {1, 0}) {
    const std::string want = "ptz session=" + std::to_string(session) + " cmd=0x1069 switch=3 state=" +
                             std::to_string(state);
    const int mark = rec_.Mark();
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { MouseClick(bar, 60, 8, true); }, 2,
        [&] { return rec_.Count(want + " from=" + std::to_string(mark)) > 0; }, false, 3, 8000))
        << want;
    char bytes[32];
    std::snprintf(bytes, sizeof bytes, "00001069%02x03%02x%08x", session, state, channel);
    EXPECT_NE(rec_.Wait("rx proto=udp len=11 hex=" + std::string(bytes), kWaitMs, mark), "") << bytes;
  }
  EXPECT_EQ(rec_.Count("violation"), 0);

  // An idle window hides the bar.
  HWND idle = WallWindow(4);
  ASSERT_NE(idle, nullptr);
  DoubleClick(idle, 40, 40);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(bar); }, kWaitMs));
}

TEST_F(korvex_Tools, CameraButtonsAreOffForALiveLoginOfLevelOne) {
  if (!rec_.Start("--transport udp --password 1234:1")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar));
  const int mark = rec_.Mark();
  for (int id : {floatids::kYunUpBtn, floatids::kYunDownBtn, floatids::kYunLeftBtn, floatids::kYunRightBtn,
                 floatids::kZoom1Btn, floatids::kZoom2Btn, floatids::kLens1Btn, floatids::kLens2Btn,
                 floatids::kLuminace1Btn, floatids::kLuminace2Btn}) {
    HWND button = BarButton(bar, id);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(IsEnabled(button)) << id;
    MouseClick(button, 4, 4);
  }
  for (int id : std::initializer_list<int>{floatids::kRecordBtn, floatids::kSnapBtn, floatids::kFullScreenBtn,
                                           floatids::kMuteBtn})
    EXPECT_TRUE(IsEnabled(BarButton(bar, id))) << id;
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_TRUE(HoldsFor(500, [&] { return rec_.Count("ptz from=" + std::to_string(mark)) == 0; }));
  // The switch items are off as well.
  const std::vector<PopupItem> items = SwitchMenu(bar);
  ASSERT_EQ(items.size(), 5u);
  for (const PopupItem& item : items) EXPECT_FALSE(item.enabled) << item.caption;
}

// With the mouse: a camera button held with either button while the pointer
// leaves it, crosses the next camera button and leaves the bar, then let go
// out there: the camera gets the press code and the release code, once each.
// A press on the bar's surface drags the captionless bar.
TEST_F(korvex_Tools, CameraButtonReleasedOutsideTheBarStillStopsTheCamera) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  int session = 0, channel = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar, &session, &channel));
  HWND left = BarButton(bar, floatids::kYunLeftBtn);
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(IsEnabled(left));
  // The zoom button right of it, then a point below the bar.
  POINT zoom{10, 10};
  MapWindowPoints(BarButton(bar, floatids::kZoom1Btn), left, &zoom, 1);
  const RECT barRect = ScreenRect(bar);
  POINT away{barRect.left + 100, barRect.bottom + 40};
  ScreenToClient(left, &away);
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right button" : "left button");
    const int mark = rec_.Mark();
    ASSERT_TRUE(RealMouseDown(left, 9, 27, right));
    const std::string pressed = PtzHex("1066", session, "e002", channel);
    EXPECT_NE(rec_.Wait("rx proto=udp len=13 hex=" + pressed, kWaitMs, mark), "") << pressed;
    EXPECT_EQ(CaptureOf(left), left);
    ASSERT_TRUE(RealMouseMove(left, zoom.x, zoom.y));
    ASSERT_TRUE(RealMouseMove(left, away.x, away.y));
    ASSERT_TRUE(RealMouseUp(left, away.x, away.y, right));
    const std::string released = PtzHex("1066", session, "e032", channel);
    EXPECT_NE(rec_.Wait("rx proto=udp len=13 hex=" + released, kWaitMs, mark), "") << released;
    EXPECT_EQ(CaptureOf(left), nullptr);
    ASSERT_TRUE(WaitForPostedTaken(main_));
    EXPECT_EQ(rec_.Count("rx proto=udp len=13 from=" + std::to_string(mark)), 2);
    CloseMenus();
  }

  // The bar follows a drag of its surface (above the slider, left of the pad)
  // by the pointer's distance; the pointer is free after the release.
  const RECT from = ScreenRect(bar);
  POINT grip{from.left + 60, from.top + 12};
  const int dx = -150, dy = -90;
  ScreenToClient(main_, &grip);
  ASSERT_TRUE(RealMouseDown(main_, grip.x, grip.y));
  for (int step = 1; step <= 5; ++step)
    ASSERT_TRUE(RealMouseMove(main_, grip.x + dx * step / 5, grip.y + dy * step / 5));
  ASSERT_TRUE(RealMouseUp(main_, grip.x + dx, grip.y + dy));
  EXPECT_TRUE(WaitUntil(
      [&] {
        const RECT now = ScreenRect(bar);
        return now.left == from.left + dx && now.top == from.top + dy;
      },
      kWaitMs))
      << ScreenRect(bar).left << "," << ScreenRect(bar).top;
  EXPECT_EQ(CaptureOf(bar), nullptr);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Tools, BarIsShapedAndItsSwitchesAreNamedForTheRecorder) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  // Names of another recorder's switches go unused; a key missing keeps the text.
  ASSERT_TRUE(WriteFile(folder_.Path() + "SwitchName.ini",
                        "[10.1.1.1]\r\nPTZSwitch1=Elsewhere\r\nPTZSwitch2=Elsewhere\r\n"
                        "[127.0.0.1]\r\nPTZSwitch1=Gate light\r\nPTZSwitch3=Siren\r\nPTZSwitch4=Wiper\r\n"));
  HWND bar = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar));

  // A rounded body and a round camera pad: the corners and the gap above the body's end are cut away.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(bar, shape), ERROR);
  const struct {
    int x, y;
    bool in;
  } points[] = {
      {100, 30, true},  {20, 60, true},   {265, 46, true},  {265, 2, true},   {312, 46, true}, {120, 90, true},
      {1, 1, false},    {1, 91, false},   {120, 3, false},  {238, 91, false}, {313, 2, false}, {313, 91, false},
      {218, 3, false},  {1, 10, false},
  };
  for (const auto& p : points) EXPECT_EQ(PtInRegion(shape, p.x, p.y) != FALSE, p.in) << p.x << "," << p.y;
  RECT box{};
  GetRgnBox(shape, &box);
  DeleteObject(shape);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_NEAR(box.right, 315, 1);
  EXPECT_NEAR(box.bottom, 93, 1);

  const std::vector<PopupItem> items = SwitchMenu(bar);
  const std::string text = English("ID_FLOAT_PTZ_SWITCH");
  ASSERT_EQ(items.size(), 5u);
  const std::vector<std::string> want = {"Gate light", text + "2", "Siren", "Wiper", text + "5"};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].caption, want[i]) << i;
    EXPECT_TRUE(items[i].enabled) << i;
    EXPECT_FALSE(items[i].checked) << i;
  }
}

TEST_F(korvex_Tools, PresetBarStoresCallsAndCruises) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  HWND bar = nullptr;
  int session = 0, channel = 0;
  ASSERT_NO_FATAL_FAILURE(OpenLiveBar(&bar, &session, &channel));
  MouseClick(BarButton(bar, floatids::kImageBtn1), 3, 3);
  WindowQuery pq;
  pq.cls = "TFmPTZPresetBar";
  pq.pid = app_.Pid();
  HWND presets = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (HWND h : FindTopWindows(pq))
          if (IsWindowVisible(h)) presets = h;
        return presets != nullptr;
      },
      kWaitMs))
      << "no preset bar";
  // Docked at the bar's right edge and round.
  RECT b, p;
  ASSERT_TRUE(GetWindowRect(bar, &b) && GetWindowRect(presets, &p));
  EXPECT_EQ(p.left, b.right);
  EXPECT_EQ(p.top, b.top);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(presets, shape), ERROR);
  RECT box{};
  GetRgnBox(shape, &box);
  // A circle of 90: its middle and edge midpoints are in, the corners out.
  EXPECT_TRUE(PtInRegion(shape, 45, 45) && PtInRegion(shape, 45, 1) && PtInRegion(shape, 1, 45));
  EXPECT_FALSE(PtInRegion(shape, 3, 3) || PtInRegion(shape, 86, 86) || PtInRegion(shape, 100, 45));
  DeleteObject(shape);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_NEAR(box.right, 90, 1);
  EXPECT_NEAR(box.bottom, 90, 1);

  HWND point = BarButton(presets, presetids::kPoint);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(GetText(point), "0");
  SendMessageA(point, EM_SETSEL, 0, -1);
  TypeText(point, "12");
  TypeText(point, "a.-");
  EXPECT_EQ(GetText(point), "12") << "letters reached the number";
  auto sent = [&](int id, const char* code, int param) {
    const int mark = rec_.Mark();
    MouseClick(BarButton(presets, id), 10, 10);
    char hex[40];
    std::snprintf(hex, sizeof hex, "00001066%02x%s%08x%04x", session, code, channel, param);
    EXPECT_NE(rec_.Wait("rx proto=udp len=13 hex=" + std::string(hex), kWaitMs, mark), "") << hex;
  };
  sent(presetids::kStoreBtn, "e00d", 12);
  sent(presetids::kCallBtn, "e00e", 12);
  // Emptied by backspaces: preset 0.
  SendMessageA(point, EM_SETSEL, 2, 2);
  TypeText(point, "\b\b");
  EXPECT_EQ(GetText(point), "");
  sent(presetids::kCallBtn, "e00e", 0);
  // Both cruise buttons send the one cruise packet.
  sent(presetids::kBeginCruiseBtn, "e006", 0);
  sent(presetids::kEndCruiseBtn, "e006", 0);
  EXPECT_EQ(rec_.Count("ptz cmd=0x1066 code=0xe006 param=0 action=cruise"), 2);
  EXPECT_EQ(rec_.Count("violation"), 0);

  // The bar's close button hides both.
  MouseClick(BarButton(bar, floatids::kCloseBtn), 3, 3);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(bar) && !IsWindowVisible(presets); }, kWaitMs));
}

// The codes of the keypad lines the simulator logged from `mark` on.
std::vector<std::string> KeypadCodes(testsupport::Recsim& rec, int mark) {
  std::vector<std::string> codes;
  for (const std::string& line : rec.ControlList("log from=" + std::to_string(mark)))
    if (line.find(" keypad ") != std::string::npos || line.rfind("keypad ", 0) == 0)
      codes.push_back(Field(line, "code"));
  return codes;
}

TEST_F(korvex_Tools, SplitKeypadSendsItsKeysOnTheAdministratorSession) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on"), "");
  constexpr int kSplitRow = 5;
  WindowQuery kq;
  kq.cls = "TF_SplitMode";
  kq.pid = app_.Pid();
  auto openKeypad = [&] {
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    EXPECT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, kSplitRow,
        [&] { return !FindTopWindows(kq).empty(); }, true, 3, 8000));
    HWND k = WaitForWindow(kq, kWaitMs);
    if (k) WaitForActiveForm(main_, "TF_SplitMode", kWaitMs);
    return k;
  };
  HWND keypad = openKeypad();
  ASSERT_NE(keypad, nullptr);
  EXPECT_EQ(GetText(keypad), English("ID_MAIN_SPLITMODE"));

  // Typed keys, each case ended by "s" (six, 0xe02b) so that its codes are known to be in.
  const struct {
    const char* keys;
    std::vector<std::string> codes;
  } cases[] = {
      {"0", {}},
      {"+0", {"0xe090", "0xe020"}},
      {".1", {"0xe090", "0xe021"}},
      {"+f0", {"0xe090", "0xe02c"}},
      {"n", {"0xe02a"}},
      {"r5t", {"0xe02e", "0xe025", "0xe02d"}},
      {"x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const int mark = rec_.Mark();
    TypeText(keypad, std::string(c.keys) + "s");
    ASSERT_NE(rec_.Wait("keypad code=0xe02b", kWaitMs, mark), "");
    std::vector<std::string> want = c.codes;
    want.push_back("0xe02b");
    EXPECT_EQ(KeypadCodes(rec_, mark), want);
  }
  // Clicked keys: the same codes; "0" alone nothing.
  int mark = rec_.Mark();
  MouseClick(BarButton(keypad, splitids::kDigit0 + 9), 5, 5);
  MouseClick(BarButton(keypad, splitids::kDigit0), 5, 5);
  MouseClick(BarButton(keypad, splitids::kDot), 5, 5);
  MouseClick(BarButton(keypad, splitids::kDigit0), 5, 5);
  ASSERT_NE(rec_.Wait("keypad code=0xe020", kWaitMs, mark), "");
  EXPECT_EQ(KeypadCodes(rec_, mark), (std::vector<std::string>{"0xe029", "0xe090", "0xe020"}));

  // "e" and Enter close it, sending nothing.
  mark = rec_.Mark();
  TypeText(keypad, "e");
  ASSERT_TRUE(WaitForWindowGone(keypad, kWaitMs));
  keypad = openKeypad();
  ASSERT_NE(keypad, nullptr);
  TypeText(keypad, "\r");
  ASSERT_TRUE(WaitForWindowGone(keypad, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(KeypadCodes(rec_, mark).empty());
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Tools, SplitKeypadIsNotOfferedAtLevelOne) {
  if (!rec_.Start("--transport udp --password 1234:1")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on"), "");
  ASSERT_TRUE(Sync(main_));
  // The button is clicked again when a loaded machine lost the click or the
  // menu closed on the input that opened it, as the menu choices of the other
  // tests do.
  // A menu that closed before its items were read is opened again too.
  HWND menu = nullptr;
  PopupItem item;
  bool read = false;
  for (int attempt = 0; attempt < 3 && !read; ++attempt) {
    CloseMenus();
    menu = OpenPopupMenu(app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); });
    ASSERT_FALSE(HasFatalFailure());
    read = menu != nullptr && QueryPopupItem(main_, 5, &item);
  }
  ASSERT_TRUE(read) << "the menu's items could not be read in 3 openings";
  EXPECT_EQ(item.caption, English("ID_MAIN_SPLITMODE"));
  EXPECT_FALSE(item.enabled);
  ChoosePopupMenuItem(menu, 5, true);
  WindowQuery kq;
  kq.cls = "TF_SplitMode";
  kq.pid = app_.Pid();
  EXPECT_TRUE(HoldsFor(1000, [&] { return FindTopWindows(kq).empty(); })) << "the keypad opened at level 1";
  CloseMenus();
}

TEST_F(korvex_Tools, MailboxOpensAndClosesViewsByKey) {
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  HWND wall[4];
  for (int k = 0; k < 4; ++k) ASSERT_NE(wall[k] = WallWindow(k), nullptr) << k;
  ASSERT_NO_FATAL_FAILURE(ConnectWindow(wall[0], "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectWindow(wall[1], "Yard"));
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[0]) && ShowsColourBars(wall[1]); }, 30000));
  const std::string to = " --host 127.0.0.1 --port " + std::to_string(rec_.port()) + " --password 1234";

  // Two opens under key 5 land in the first idle windows, 3 and 4.
  ASSERT_EQ(Mailbox("monitor open --key 5 --channel 1" + to), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[2]); }, 30000)) << "no view in window 3";
  ASSERT_EQ(Mailbox("monitor open --key 5 --channel 0" + to), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[3]); }, 30000)) << "no view in window 4";
  EXPECT_EQ(rec_.Count("stream-start"), 4);

  // A close of key 5 closes the first of them only.
  int mark = rec_.Mark();
  ASSERT_EQ(Mailbox("monitor close --key 5"), 0);
  EXPECT_NE(rec_.Wait("stream-stop ch=1", kWaitMs, mark), "");
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(wall[2]); }, kWaitMs));
  EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 1);

  // A mapping shorter than the block: the open written into it does not run.
  // (Wine gives the mapping a whole page, so there the bytes past 40 read as
  // zeros, a close of key 0, which no window has yet.)
  mark = rec_.Mark();
  EXPECT_EQ(Mailbox("monitor open --short --key 9 --channel 1" + to), 0);
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(HoldsFor(1000, [&] {
    return rec_.Count("login from=" + std::to_string(mark)) == 0 &&
           rec_.Count("stream-stop from=" + std::to_string(mark)) == 0;
  })) << "the short block ran";

  // Key 0 in the freed window: a message without its block must not close it.
  ASSERT_EQ(Mailbox("monitor open --key 0 --channel 1" + to), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[2]); }, 30000)) << "no view in window 3 again";
  mark = rec_.Mark();
  EXPECT_EQ(Mailbox("monitor all --no-mapping"), 0);
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(HoldsFor(1000, [&] { return rec_.Count("stream-stop from=" + std::to_string(mark)) == 0; }))
      << "a message without a block closed a window";
  EXPECT_TRUE(ShowsColourBars(wall[2]) && ShowsColourBars(wall[3]));

  // Any other command closes every window opened by key, and only those.
  mark = rec_.Mark();
  ASSERT_EQ(Mailbox("monitor 7"), 0);
  EXPECT_NE(rec_.Wait("stream-stop", kWaitMs, mark), "");
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(wall[2]) && !ShowsColourBars(wall[3]); }, kWaitMs));
  EXPECT_TRUE(ShowsColourBars(wall[0]) && ShowsColourBars(wall[1]));
  EXPECT_EQ(rec_.Count("stream-stop from=" + std::to_string(mark)), 2);

  // A window the operator disconnects leaves the index: a later close of its
  // key does not touch the view opened there since.
  ASSERT_EQ(Mailbox("monitor open --key 8 --channel 1" + to), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[2]); }, 30000));
  mark = rec_.Mark();
  ASSERT_TRUE(ChooseFromPopupMenu(
      app_.Pid(), [&] { MouseClick(wall[2], 30, 30, true); }, 1,
      [&] { return rec_.Count("stream-stop from=" + std::to_string(mark)) > 0; }, false, 3, 8000))
      << "no disconnect from the window menu";
  ASSERT_TRUE(WaitUntil([&] { return !ShowsColourBars(wall[2]); }, kWaitMs));
  ASSERT_EQ(Mailbox("monitor open --key 9 --channel 1" + to), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(wall[2]); }, 30000));
  mark = rec_.Mark();
  ASSERT_EQ(Mailbox("monitor close --key 8"), 0);
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(HoldsFor(1000, [&] { return rec_.Count("stream-stop from=" + std::to_string(mark)) == 0; }))
      << "the close of a disconnected key closed another view";
  EXPECT_TRUE(app_.Running());
}

TEST_F(korvex_Tools, MailboxSwitchGoesOnTheOperatorsSessionOrALoginOfItsOwn) {
  if (!rec_.Start("--transport udp --password 1234")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartKorvex(BookWithRoot("DisconnectTime=\"0\"", rec_.port())));
  const std::string to = " --host 127.0.0.1 --port " + std::to_string(rec_.port());

  // Nobody logged in: a login of its own, the 6 bytes, and the connection closed.
  ASSERT_EQ(Mailbox("switch --password 1234 --switch 3 --state 1" + to), 0);
  const std::string own = rec_.Wait("switch switch=3 state=1");
  ASSERT_NE(own, "");
  const std::string session = Field(own, "session");
  EXPECT_NE(rec_.Wait("rx proto=tcp session=" + session + " cmd=0x1140 len=6 hex=000011400301"), "");
  EXPECT_NE(rec_.Wait("disconnect session=" + session), "");
  EXPECT_FALSE(IsEnabled(Ctl(mainids::kRemoteConfigBtn))) << "the mailbox's login became the operator's";

  // The operator's recorder: on the operator's session, which stays.
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  const std::string admin = Field(rec_.Wait("reports on"), "session");
  ASSERT_NE(admin, "");
  int mark = rec_.Mark();
  ASSERT_EQ(Mailbox("switch --password 1234 --switch 2 --state 0" + to), 0);
  EXPECT_NE(rec_.Wait("switch session=" + admin + " switch=2 state=0", kWaitMs, mark), "");
  EXPECT_EQ(rec_.Count("login from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("disconnect from=" + std::to_string(mark)), 0);

  // Another address of the same recorder while logged in: a login of its own;
  // refused, it sends nothing and the operator stays logged in.
  mark = rec_.Mark();
  ASSERT_EQ(Mailbox("switch --password 9999 --switch 1 --state 1 --host localhost --port " +
                    std::to_string(rec_.port())),
            0);
  EXPECT_NE(rec_.Wait("login result=refused", kWaitMs, mark), "");
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(rec_.Count("switch from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("reports off from=" + std::to_string(mark)), 0);
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
  EXPECT_TRUE(MessageBoxGone());

  // Unterminated fields: cut at 31 bytes, the host is no address and the
  // operator sees the connection error.
  mark = rec_.Mark();
  guidriver::Process p = guidriver::Process::Start(
      OwnFolder() + "kxmailbox.exe", "switch --unterminated --password 1234 --switch 1 --state 1 --host 127.0.0.1");
  ASSERT_TRUE(p.Valid());
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_M93", "IDM_TITLE_ERROR", {"OK"}));
  DWORD code = 1;
  EXPECT_TRUE(p.WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(rec_.Count("switch from=" + std::to_string(mark)), 0);
  EXPECT_EQ(rec_.Count("violation"), 0);
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
}

}  // namespace
