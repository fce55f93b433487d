// The operator logs in to a recorder as administrator: the login dialog, the
// level the recorder grants and what it unlocks, the logout, and every way a
// recorder can answer wrongly or not at all. Korvex and the simulated
// recorder run as processes of their own; this test drives Korvex as a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
const char* const kLevelPasswords = "--password 111111:1 --password 222222:2 --password 333333:3";

// The recorder "Gate" at `port` (none for 0) and a second one, "Yard", at
// `port2` (none for 0) on an address of its own: the program tells recorders
// apart by their addresses.
std::string HostBook(int port, int port2 = 0) {
  std::vector<HostSpec> hosts;
  if (port) hosts.push_back({"Gate", "127.0.0.1", port, 1, {{"Door", 1, 30, 20}}});
  if (port2) hosts.push_back({"Yard", "127.0.0.2", port2, 1, {{"Pond", 1, 30, 20}}});
  return HostBookXml(hosts);
}

// The administration menu's rows, top down, and the level each needs (the
// camera preset item is hidden).
constexpr size_t kMenuRows = 9;
constexpr int kRowSystem = 0, kRowDefaults = 2;
const int kRowLevel[kMenuRows] = {
    3,  // system configuration
    3,  // recording configuration
    3,  // factory defaults
    3,  // remote recording
    1,  // external switch
    2,  // split mode
    2,  // web upgrade
    1,  // recorder log
    1,  // recorder information
};

class korvex_Admin : public KorvexSession {
 protected:
  korvex_Admin() : KorvexSession("admin") {}

  // Starts the recorder "Gate" (and "Yard" when secondArgs is given) and
  // Korvex with a host book naming them; an empty host book without withHost.
  void StartBoth(const std::string& recorderArgs, bool withHost = true, const char* secondArgs = nullptr) {
    if (!rec_.Start(recorderArgs)) GTEST_SKIP() << "no simulated recorder";
    if (secondArgs && !rec2_.Start(secondArgs)) GTEST_SKIP() << "no second simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(withHost ? rec_.port() : 0, secondArgs ? rec2_.port() : 0)));
  }

  // Opens the login dialog and types the password; returns the dialog.
  HWND OpenLoginDialog(const std::string& password) {
    HWND dlg = KorvexSession::OpenLoginDialog(password);
    if (dlg) {
      EXPECT_EQ(GetText(dlg), English("ID_ADMINCONNECT_C1"));
    }
    return dlg;
  }

  // Logs in through the dialog; the recorder accepts.
  void LogIn(const std::string& typed) {
    const int mark = rec_.Mark();
    HWND dlg = OpenLoginDialog(typed);
    ASSERT_NE(dlg, nullptr) << "no login dialog";
    ChildQuery cb;
    cb.cls = "ComboBox";
    const std::vector<std::string> servers = ComboItems(FindChild(dlg, cb));
    EXPECT_EQ(servers.empty() ? "" : servers[0], "Gate");
    ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }, kWaitMs)) << "not logged in";
    EXPECT_NE(rec_.Wait("reports on", kWaitMs, mark), "") << "status reports not switched on";
  }

  bool LoggedOut() {
    return !IsEnabled(Ctl(mainids::kRemoteConfigBtn)) && !IsEnabled(Ctl(mainids::kRemoteResetBtn)) &&
           !IsEnabled(Ctl(mainids::kNetBackupBtn)) && !IsEnabled(Ctl(mainids::kRemoteTalkBtn)) &&
           !IsEnabled(Ctl(mainids::kRemoteUpdateBtn)) && !IsShown(Ctl(mainids::kStatusPanel)) &&
           HintOf(Ctl(mainids::kRemoteConnectBtn)) == English("ID_MAIN_REMOTECONNECT_BH1");
  }

  // Opens the administration menu and reads, from what it shows, which of its
  // rows are drawn as enabled (dark text) and which greyed, top down.
  std::vector<bool> OpenAdminMenu(HWND* menuOut, bool read = true) {
    std::vector<bool> rows;
    ClickButton(mainids::kRemoteConfigBtn);
    HWND menu = WaitForPopupMenu(app_.Pid(), kWaitMs);
    *menuOut = menu;
    if (!menu || !read) return rows;
    Image shot;
    // The menu paints some time after it appears.
    WaitUntil(
        [&] {
          shot = CaptureClient(menu);
          rows = TextRows(shot);
          return rows.size() == kMenuRows;
        },
        5000);
    if (rows.size() != kMenuRows) shot.SaveBmp(OwnFolder() + "korvex_admin_menu.bmp");
    return rows;
  }

  // Bands of pixel rows holding text (anything darker than the menu's light
  // face): true when the band holds near-black pixels (enabled text), false
  // when its text is grey only.
  static std::vector<bool> TextRows(const Image& img) {
    auto level = [](uint32_t p) {
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      return std::max(r, std::max(g, b));
    };
    std::vector<bool> bands;
    bool inBand = false, bandEnabled = false;
    // Skip the frame around the items.
    for (int y = 3; y < img.height - 3; ++y) {
      bool text = false, dark = false;
      for (int x = 3; x < img.width - 3; ++x) {
        const uint32_t l = level(img.At(x, y));
        text = text || l < 200;
        dark = dark || l < 60;
      }
      if (text) {
        bandEnabled = (inBand && bandEnabled) || dark;
        inBand = true;
      } else if (inBand) {
        bands.push_back(bandEnabled);
        inBand = false;
      }
    }
    if (inBand) bands.push_back(bandEnabled);
    return bands;
  }

  // Chooses the administration menu's item by its row.
  // The choice is taken once the program shows a box or a dialog, or asks
  // the recorder something; a menu that lost the keys is opened again.
  void ChooseAdminItem(int row) {
    const std::string since = " from=" + std::to_string(rec_.Mark());
    auto taken = [&] {
      if (rec_.Count("rx proto=tcp" + since) > 0) return true;
      const UiState s = QueryUiState(main_, 500);
      return s.answers && (s.modal || s.messageBox);
    };
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, row, taken, true, 3, kWaitMs))
        << "the administration menu's row " << row << " was not chosen";
  }

  // The wall windows of the top row, left to right.
  std::vector<HWND> TopRowWindows() {
    ChildQuery pq;
    pq.id = mainids::kVideoPanel;
    HWND panel = FindChild(main_, pq);
    std::vector<std::pair<int, HWND>> found;
    ChildQuery wq;
    wq.cls = "YarrowVideoWindow";
    for (HWND h : FindChildren(panel, wq)) {
      RECT r;
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
      if (IsWindowVisible(h) && r.top == 0) found.push_back({r.left, h});
    }
    std::sort(found.begin(), found.end());
    std::vector<HWND> row;
    for (const auto& f : found) row.push_back(f.second);
    return row;
  }

  // Connects a wall window live through its window menu and the connect dialog.
  void ConnectLive(HWND window, const std::string& host, const std::string& channel) {
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    HWND menu = nullptr;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      MouseClick(window, 30, 30, true);
      menu = WaitForPopupMenu(app_.Pid(), 5000);
    }
    ASSERT_NE(menu, nullptr) << "no window menu";
    ASSERT_TRUE(ChoosePopupMenuItem(menu, 0));
    HWND dlg = WaitForForm("TMonitorConnect");
    ASSERT_NE(dlg, nullptr) << "no connect dialog";
    ChildQuery cb;
    cb.cls = "ComboBox";
    std::vector<HWND> lists = FindChildren(dlg, cb);
    ASSERT_EQ(lists.size(), 2u);
    // The host list is the one that names both recorders.
    if (ComboItems(lists[0]).size() != 2) std::swap(lists[0], lists[1]);
    ASSERT_TRUE(SelectComboText(lists[0], host));
    ASSERT_TRUE(WaitUntil([&] { return ComboItems(lists[1]) == std::vector<std::string>{channel}; }, kWaitMs));
    ChildQuery ed;
    ed.cls = "Edit";
    TypeText(FindChild(dlg, ed), "1234");
    ChildQuery ok;
    ok.cls = "Button";
    ok.text = English("IDOK1");
    HWND okBtn = FindChild(dlg, ok);
    ASSERT_NE(okBtn, nullptr);
    ClickAsync(okBtn);
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(window); }, 30000)) << "no live picture";
  }

  // The next message box: its title and text; pressed with `button`.
  void ExpectBox(const char* titleId, const char* textId, const char* button, int ms = kWaitMs) {
    ASSERT_NE(English(textId), "") << textId;
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, ms)) << "no box " << textId;
    // A box may be found while it is still being set up.
    WaitUntil([&] { return GetText(box.hwnd) == English(titleId); }, 3000);
    EXPECT_EQ(GetText(box.hwnd), English(titleId));
    EXPECT_EQ(box.text, English(textId));
    ASSERT_TRUE(PressMessageBoxButton(box, button));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  }
};

TEST_F(korvex_Admin, EachLevelUnlocksItsControlsAndLogoutLocksThemAgain) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords));
  if (IsSkipped()) return;
  ASSERT_TRUE(LoggedOut());
  // Level 3 is typed with a seventh character, which the box does not take.
  const char* typed[] = {"111111", "222222", "3333339"};
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogIn(typed[level - 1]));
    // The log masks the password: the level granted tells which one came.
    EXPECT_NE(rec_.Wait("login type=1 password=****** result=accepted level=" + std::to_string(level),
                        kWaitMs, mark),
              "");
    EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
    EXPECT_EQ(IsEnabled(Ctl(mainids::kRemoteResetBtn)), level > 1);
    EXPECT_EQ(IsEnabled(Ctl(mainids::kNetBackupBtn)), level > 1);
    EXPECT_EQ(IsEnabled(Ctl(mainids::kRemoteTalkBtn)), level > 2);
    EXPECT_EQ(IsEnabled(Ctl(mainids::kRemoteUpdateBtn)), level > 2);
    EXPECT_EQ(IsShown(Ctl(mainids::kStatusPanel)), level > 2);
    EXPECT_EQ(HintOf(Ctl(mainids::kRemoteConnectBtn)), English("ID_MAIN_REMOTECONNECT_BH2"));
    EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), "Gate");
    if (level == 3) {
      SaveScreenshot(OwnFolder() + "korvex_admin.bmp");
      // Six characters (masked in the log) reach the login request, zero-padded to eight.
      EXPECT_EQ(Field(rec_.Wait("rx cmd=0x11f4", kWaitMs, mark), "hex"), "000011f40001" "************" "0000");
    }

    HWND menu = nullptr;
    std::vector<bool> rows = OpenAdminMenu(&menu);
    ASSERT_NE(menu, nullptr) << "no administration menu";
    ASSERT_EQ(rows.size(), kMenuRows);
    for (size_t i = 0; i < kMenuRows; ++i) EXPECT_EQ(rows[i], level >= kRowLevel[i]) << "row " << i;
    ClosePopupMenu(menu);
    ASSERT_TRUE(WaitForWindowGone(menu, kWaitMs));

    const int out = rec_.Mark();
    ClickButton(mainids::kRemoteConnectBtn);
    EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));
    EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), "");
    EXPECT_NE(rec_.Wait("reports off", kWaitMs, out), "") << "status reports left on";
    EXPECT_NE(rec_.Wait("disconnect", kWaitMs, out), "") << "connection left open";
  }
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Admin, EmptyHostBookKeepsTheLoginDialogOpen) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("", false));
  if (IsSkipped()) return;
  HWND dlg = OpenLoginDialog("123456");
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
  ASSERT_TRUE(Sync(dlg));
  EXPECT_TRUE(IsShown(dlg)) << "OK closed the dialog of an empty host book";
  ASSERT_NO_FATAL_FAILURE(PressToClose(dlg, English("IDCANCEL")));
  EXPECT_TRUE(LoggedOut());
  EXPECT_EQ(rec_.Count("connect"), 0);
}

// The operator types the password, chooses the second recorder, looks at
// another program and comes back: the dialog keeps both, and OK logs in there.
TEST_F(korvex_Admin, LoginDialogKeepsWhatWasTypedAcrossAnotherProgram) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords, true, "--bind 127.0.0.2 --password 654321:3"));
  if (IsSkipped()) return;
  HWND dlg = OpenLoginDialog("654321");
  ASSERT_NE(dlg, nullptr) << "no login dialog";
  ChildQuery cb;
  cb.cls = "ComboBox";
  HWND servers = FindChild(dlg, cb);
  ASSERT_EQ(ComboItems(servers), (std::vector<std::string>{"Gate", "Yard"}));
  ASSERT_TRUE(SelectCombo(servers, 1));

  // Another program's window in front, then the dialog again.
  HWND other = CreateWindowExA(0, "STATIC", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 240, 120,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(BringToFront(other, kWaitMs)) << "the other window did not come to the front";
  EXPECT_TRUE(BringToFront(dlg, kWaitMs)) << "the login dialog did not come back to the front";
  DestroyWindow(other);
  ASSERT_TRUE(Sync(dlg));
  EXPECT_EQ(GetText(servers), "Yard");

  const int mark = rec2_.Mark();
  ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }, kWaitMs)) << "not logged in";
  EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), "Yard");
  EXPECT_NE(rec2_.Wait("result=accepted level=3", kWaitMs, mark), "");
  EXPECT_EQ(rec_.Count("login"), 0);
}

// A refusal shows its own text; a recorder that accepts the connection but
// never answers the login ends as a failed connection, without a hang.
TEST_F(korvex_Admin, RefusedAndUnansweredLoginsShowTheirText) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords));
  if (IsSkipped()) return;
  struct Case {
    const char* fault;
    const char* password;
    const char* text;
  };
  const Case cases[] = {
      {"", "999999", "IDM_M4"},
      {"login.refuse=4 type=1", "333333", "IDM_M2"},
      // A status without a text of its own still says the login was refused.
      {"login.refuse=3 type=1", "333333", "IDM_LOGIN_REFUSED"},
      {"login.silent type=1", "333333", "IDM_M93"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (*c.fault) {
      ASSERT_EQ(rec_.Control(std::string("fault ") + c.fault), "ok");
    }
    HWND dlg = OpenLoginDialog(c.password);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
    ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_ERROR", c.text, "OK", kWaitMs + 10000));
    EXPECT_TRUE(WaitUntil([&] { return WaitForForm("TConnectProgress", 0) == nullptr; }, kWaitMs));
    EXPECT_TRUE(LoggedOut());
  }
  // A login the operator cancels ends at once, without a box: by the Cancel
  // button, the title bar's close button, Alt+F4 or Esc alike.
  struct Way {
    const char* name;
    std::function<bool(HWND progress)> close;
  };
  const Way ways[] = {
      {"Cancel",
       [](HWND progress) {
         ChildQuery cancel;
         cancel.cls = "Button";
         cancel.text = English("IDCANCEL");
         HWND cancelBtn = FindChild(progress, cancel);
         if (!cancelBtn) return false;
         ClickAsync(cancelBtn);
         return true;
       }},
      {"close button", [](HWND progress) { return PostMessageA(progress, WM_SYSCOMMAND, SC_CLOSE, 0) != 0; }},
      {"Alt+F4", [](HWND progress) { return RealKeys(progress, {VK_MENU, VK_F4}); }},
      {"Esc", [](HWND progress) { return RealKeys(progress, {VK_ESCAPE}); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_EQ(rec_.Control("fault login.silent type=1"), "ok");
    const int mark = rec_.Mark();
    HWND dlg = OpenLoginDialog("333333");
    ASSERT_NE(dlg, nullptr);
    ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
    HWND progress = WaitForForm("TConnectProgress");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(GetText(progress), English("ID_PROGRESS_C"));
    ASSERT_NE(rec_.Wait("fault login.silent", kWaitMs, mark), "");
    ASSERT_TRUE(way.close(progress));
    ASSERT_TRUE(WaitForWindowGone(progress, kWaitMs));
    // A login that sat out its wait instead would end with the silence's box.
    MessageBoxInfo box;
    EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << box.text;
    EXPECT_TRUE(LoggedOut());
  }

  // The window still answers, and a good login still works.
  ASSERT_TRUE(Sync(main_));
  ASSERT_NO_FATAL_FAILURE(LogIn("333333"));
}

// The system configuration entry fetches the record first; every fault of
// the fetch ends the session with its text, a longer record is cut to size
// and the session stays in step.
TEST_F(korvex_Admin, SystemRecordFaultsEndTheSession) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords));
  if (IsSkipped()) return;
  const char* faults[] = {"admin.wrong-reply", "admin.short-body=4346", "admin.silent"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    ASSERT_NO_FATAL_FAILURE(LogIn("333333"));
    ASSERT_EQ(rec_.Control(std::string("fault ") + fault + " cmd=0x1000"), "ok");
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowSystem));
    ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_ERROR", "IDM_M10", "OK", kWaitMs + 10000));
    EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));
    EXPECT_EQ(WaitForForm("TSystemConfig", 0), nullptr);
    const std::string asked = rec_.Wait("rx cmd=0x1000", kWaitMs, mark);
    const std::string ended = rec_.Wait("disconnect", kWaitMs, mark);
    ASSERT_NE(asked, "") << "no fetch";
    ASSERT_NE(ended, "");
    // A silent recorder: Korvex gives up and drops the connection at once,
    // before its box. From the request to the drop, on the recorder's own
    // clock, is the fetch's wait alone, however slowly menus and boxes come.
    // (The other faults answer at once; their connection ends at the box's OK.)
    if (std::string(fault) == "admin.silent") {
      EXPECT_LT(LogStampMs(ended) - LogStampMs(asked), 15000) << "the fetch waited too long";
    }
  }

  ASSERT_NO_FATAL_FAILURE(LogIn("333333"));
  for (const char* fault : {"admin.long-body=65535", "admin.long-body=4348", ""}) {
    SCOPED_TRACE(fault);
    if (*fault) {
      ASSERT_EQ(rec_.Control(std::string("fault ") + fault + " cmd=0x1000"), "ok");
    }
    ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowSystem));
    HWND dlg = WaitForForm("TSystemConfig");
    ASSERT_NE(dlg, nullptr) << "a record with a longer body was not taken";
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    // The dialog is hidden before it is freed: the next click waits for that.
    ASSERT_TRUE(Sync(main_));
    EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
  }
  // A failed fetch after a good one in the same session: the record of the
  // good one is not shown again (Apply would write it back); the fetch's
  // text, and the session ends.
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1000"), "ok");
  ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowSystem));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_ERROR", "IDM_M10", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));
  EXPECT_EQ(WaitForForm("TSystemConfig", 0), nullptr);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// While the login runs, the progress box shows a band of the bar's gradient
// (white to (91, 91, 255)) in a 220 x 14 bar, sliding in and scrolling round.
TEST_F(korvex_Admin, ConnectProgressShowsARunningGradientBand) {
  // A wait long enough to watch the bar; the test cancels the login itself.
  ShortenRecorderWait(120000);
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault login.silent"));
  if (IsSkipped()) return;
  HWND dlg = OpenLoginDialog("123456");
  ASSERT_NE(dlg, nullptr);
  ASSERT_NO_FATAL_FAILURE(PressLoginOk(dlg));
  HWND progress = WaitForForm("TConnectProgress");
  ASSERT_NE(progress, nullptr);
  ChildQuery bq;
  bq.cls = "TKpCoolProgressBar";
  HWND bar = FindChild(progress, bq);
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetClientRect(bar, &r);
  EXPECT_EQ(r.right, 220);
  EXPECT_EQ(r.bottom, 14);

  // The middle row of a picture of the bar: frame, gap, then the inner part,
  // every pixel of it white or a shade of the gradient. Returns the number of
  // shades it shows, -1 when a pixel is of another colour.
  const uint32_t frame = Rgb(107, 151, 231);
  auto shades = [&](const Image& img) {
    if (img.width != 220 || img.height != 14) return -1;
    const int y = 7;
    if (img.At(0, y) != frame || img.At(219, y) != frame || img.At(1, y) != Rgb(255, 255, 255)) return -1;
    std::vector<bool> seen(256, false);
    int n = 0;
    for (int x = 2; x < 218; ++x) {
      const uint32_t p = img.At(x, y);
      const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      if (red != green || blue != 255 || red < 91) return -1;
      if (!seen[red]) ++n;
      seen[red] = true;
    }
    return n;
  };
  Image first;
  int firstShades = -1;
  ASSERT_TRUE(WaitUntil([&] {
    first = CaptureClient(bar);
    return (firstShades = shades(first)) >= 10;
  }, kWaitMs)) << "no gradient band in the bar";
  // It moves on, and in time the band fills the whole bar: the gradient there
  // and back again, over 216 columns.
  EXPECT_TRUE(WaitUntil([&] {
    const Image now = CaptureClient(bar);
    return shades(now) >= 0 && now.pixels != first.pixels;
  }, kWaitMs)) << "the band stands still";
  EXPECT_TRUE(WaitUntil([&] { return shades(CaptureClient(bar)) >= 100; }, kWaitMs)) << "the band never filled the bar";
  const Image last = CaptureClient(bar);
  if (shades(last) < 0) last.SaveBmp(OwnFolder() + "korvex_admin_progress.bmp");
  EXPECT_GE(shades(last), 0) << "a pixel out of the gradient";
  ASSERT_NO_FATAL_FAILURE(PressToClose(progress, English("IDCANCEL")));
  EXPECT_TRUE(LoggedOut());
}

// The exit ends the session as the logout does and closes the live windows:
// the recorder switches its reports off and sees both connections end.
TEST_F(korvex_Admin, ExitLogsOutAndClosesTheLiveWindows) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1"));
  if (IsSkipped()) return;
  std::vector<HWND> row = TopRowWindows();
  ASSERT_GE(row.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(row[0], "Gate", "Door"));
  ASSERT_NO_FATAL_FAILURE(LogIn("123456"));
  const std::string admin = rec_.Wait("login type=1 result=accepted");
  const std::string live = rec_.Wait("stream-start");
  ASSERT_NE(admin, "");
  ASSERT_NE(live, "");
  const int mark = rec_.Mark();
  ClickButton(mainids::kPowerBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M123", "OK"));
  EXPECT_TRUE(app_.WaitExit(kWaitMs)) << "the program did not end";
  const std::string adminSession = "session=" + Field(admin, "session");
  EXPECT_NE(rec_.Wait("rx cmd=0x1083 " + adminSession, kWaitMs, mark), "") << "reports left on";
  EXPECT_NE(rec_.Wait("disconnect " + adminSession, kWaitMs, mark), "") << "the session was not ended";
  EXPECT_NE(rec_.Wait("stream-stop session=" + Field(live, "session") + " reason=close", kWaitMs, mark), "")
      << "the live window was not disconnected";
  EXPECT_EQ(rec_.Count("rx cmd=0x1083 from=" + std::to_string(mark)), 1);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Admin, RebootAsksTwiceAndEndsTheSession) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(LogIn("222222"));
  ClickButton(mainids::kRemoteResetBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M11", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M129", "Cancel"));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(rec_.Count("cmd=0x10d2"), 0);
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));

  ClickButton(mainids::kRemoteResetBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M11", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M129", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M69", "OK"));
  EXPECT_EQ(rec_.Count("reboot"), 1);
  EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));

  ASSERT_NO_FATAL_FAILURE(LogIn("222222"));
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x10d2"), "ok");
  ClickButton(mainids::kRemoteResetBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M11", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M129", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_ERROR", "IDM_M70", "OK"));
  EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));
}

// The reboot closes the live windows of the administered recorder and leaves
// those of another recorder alone.
TEST_F(korvex_Admin, RebootClosesTheLiveWindowsOfThatRecorderOnly) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--channels 1", true, "--channels 1 --bind 127.0.0.2"));
  if (IsSkipped()) return;
  std::vector<HWND> row = TopRowWindows();
  ASSERT_GE(row.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(row[0], "Gate", "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectLive(row[1], "Yard", "Pond"));
  ASSERT_NO_FATAL_FAILURE(LogIn("123456"));
  ClickButton(mainids::kRemoteResetBtn);
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M11", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M129", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M69", "OK"));
  EXPECT_NE(rec_.Wait("stream-stop"), "") << "the administered recorder's window stayed live";
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(row[0]); }, kWaitMs));
  EXPECT_TRUE(HoldsFor(1000, [&] { return ShowsColourBars(row[1]); })) << "the other recorder's window was closed";
  EXPECT_EQ(rec2_.Count("stream-stop"), 0);
  EXPECT_EQ(rec_.Count("reboot"), 1);
  EXPECT_EQ(rec2_.Count("reboot"), 0);
}

TEST_F(korvex_Admin, FactoryDefaultsOfferTheReboot) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(kLevelPasswords));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(LogIn("333333"));
  // Refused: its box, and the session goes on.
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x10dc"), "ok");
  ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowDefaults));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_QUESTION", "IDM_M360", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_ERROR", "IDM_M361", "OK"));
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));

  // Confirmed: the reboot is offered; declined, the session goes on.
  ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowDefaults));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_QUESTION", "IDM_M360", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_QUESTION", "IDM_M362", "No"));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(rec_.Count("factory-defaults"), 2);
  EXPECT_EQ(rec_.Count("reboot"), 0);
  EXPECT_TRUE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));

  // Accepted: the recorder reboots and the session ends.
  ASSERT_NO_FATAL_FAILURE(ChooseAdminItem(kRowDefaults));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_QUESTION", "IDM_M360", "OK"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_QUESTION", "IDM_M362", "Yes"));
  ASSERT_NO_FATAL_FAILURE(ExpectBox("IDM_TITLE_INFO", "IDM_M69", "OK"));
  EXPECT_EQ(rec_.Count("reboot"), 1);
  EXPECT_TRUE(WaitUntil([&] { return LoggedOut(); }, kWaitMs));
}

}  // namespace
