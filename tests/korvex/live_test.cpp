// An operator picks a recorder channel in Korvex and watches it live: the
// simulated recorder runs as a process of its own, Korvex is driven from here
// through its window menu and connect dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

std::string HostBook(int port, int autoReconnect) {
  return HostBookXml({{"Gate", "127.0.0.1", port, 2, {{"Door", 1, 30, 20}, {"Yard", 0, 60, 40}}}}, autoReconnect);
}

class korvex_Live : public KorvexSession {
 protected:
  korvex_Live() : KorvexSession("live") {}

  void StartBoth(const std::string& recorderArgs, int autoReconnect = 0) {
    if (!rec_.Start(recorderArgs)) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), autoReconnect)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  }

  // Connect through the dialog: the host book's recorder, its channel and a password.
  void ConnectThroughDialog(const std::string& channel, const std::string& password) {
    ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
    WindowQuery q;
    q.cls = "TMonitorConnect";
    q.pid = app_.Pid();
    HWND dlg = WaitForWindow(q, kWaitMs);
    ASSERT_NE(dlg, nullptr) << "no connect dialog";
    // The dialog's own caption replaces the window number once its texts are set.
    EXPECT_EQ(GetText(dlg), English("ID_MONITORCONNECT_C"));
    ChildQuery cb;
    cb.cls = "ComboBox";
    std::vector<HWND> lists = FindChildren(dlg, cb);
    ASSERT_EQ(lists.size(), 2u);
    HWND hosts = lists[0], channels = lists[1];
    if (ComboItems(hosts) != std::vector<std::string>{"Gate"}) std::swap(hosts, channels);
    EXPECT_EQ(ComboItems(hosts), std::vector<std::string>{"Gate"});
    ASSERT_EQ(ComboItems(channels), (std::vector<std::string>{"Door", "Yard"}));
    ASSERT_TRUE(SelectComboText(channels, channel));
    ChildQuery ed;
    ed.cls = "Edit";
    HWND pwd = FindChild(dlg, ed);
    ASSERT_NE(pwd, nullptr);
    TypeText(pwd, password);
    ChildQuery ok;
    ok.cls = "Button";
    ok.text = English("IDOK1");
    HWND okBtn = FindChild(dlg, ok);
    ASSERT_NE(okBtn, nullptr);
    ClickAsync(okBtn);
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  }

  void ExpectPicture() {
    EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";
  }

  // An error box of the program with that text, confirmed.
  void ExpectErrorBox(const std::string& text, int withinMs) {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, withinMs)) << "no error box";
    // A box just created may not carry its title yet.
    WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(box.text, text);
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  }
};

TEST_F(korvex_Live, ChannelChosenInTheDialogPlaysLiveOverTcpAndDisconnects) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --password 1234:3"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Yard", "1234"));
  ExpectPicture();
  SaveScreenshot(OwnFolder() + "korvex_live.bmp");

  // The login and the stream open as the recorder received them.
  const std::string login = rec_.Wait("rx proto=tcp cmd=0x11f4");
  // The log masks the password; only "1234" is accepted.
  EXPECT_EQ(Field(login, "hex"), "000011f40000********00000000");
  const std::string accepted = rec_.Wait("login result=accepted");
  const int session = std::atoi(Field(accepted, "session").c_str());
  ASSERT_GT(session, 0);
  char want[32];
  std::snprintf(want, sizeof want, "01001064%02x00000001", session);
  const std::string open = rec_.Wait("rx proto=udp cmd=0x1064");
  EXPECT_EQ(Field(open, "hex"), want);
  EXPECT_EQ(Field(open, "peer"), "127.0.0.1:19000");
  EXPECT_FALSE(rec_.Wait("stream-start transport=tcp ch=1").empty());
  EXPECT_EQ(rec_.Count("violation"), 0);

  // Disconnect from the window menu: the close goes out and the window goes black.
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  std::snprintf(want, sizeof want, "00001065%02x00000001", session);
  const std::string close = rec_.Wait("rx proto=udp cmd=0x1065");
  EXPECT_EQ(Field(close, "hex"), want);
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs));
}

TEST_F(korvex_Live, RefusedLoginShowsTheRefusalText) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault login.refuse=1"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "9"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M5"), kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x1064"), 0);
}

TEST_F(korvex_Live, SilentRecorderEndsTheConnectWithinTheWait) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault login.silent --login-timeout 60000"));
  if (IsSkipped()) return;
  const DWORD t0 = GetTickCount();
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(
      ExpectErrorBox(English("IDM_M66") + " Gate " + English("IDM_M67"), kWaitMs));
  EXPECT_LT(GetTickCount() - t0, 20000u);
  // The program is responsive again: the window menu offers a connect.
  ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
  WindowQuery q;
  q.cls = "TMonitorConnect";
  q.pid = app_.Pid();
  EXPECT_NE(WaitForWindow(q, kWaitMs), nullptr);
}

TEST_F(korvex_Live, SilentStreamOpenShowsTheStreamError) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault open.silent"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M68"), kWaitMs));
}

TEST_F(korvex_Live, UdpStreamIsKeptAliveFromTheWindowsPort) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport udp"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  const std::string alive = rec_.Wait("rx proto=udp cmd=0x106a", kWaitMs);
  EXPECT_EQ(Field(alive, "peer"), "127.0.0.1:19000");
  EXPECT_EQ(rec_.Count("violation"), 0);
}

TEST_F(korvex_Live, MulticastStreamPlays) {
  const int groupPort = 32000 + static_cast<int>(GetCurrentProcessId() % 500) * 16;
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport multicast --group-port " + std::to_string(groupPort)));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  EXPECT_FALSE(rec_.Wait("subscribe").empty());
}

TEST_F(korvex_Live, DroppedStreamIsReconnectedSilently) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp", 1));
  if (IsSkipped()) return;
  rec_.Control("fault stream.close-after=60");
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  ASSERT_FALSE(rec_.Wait("stream-stop", 30000).empty());
  // A second login and stream, without a box.
  EXPECT_TRUE(WaitUntil([&] { return rec_.Count("login result=accepted") >= 2; }, 30000));
  ExpectPicture();
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 500)) << box.text;
}

TEST_F(korvex_Live, StreamOfTheOtherStandardIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--standard ntsc"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M122"), kWaitMs));
  // The window stays idle: its menu offers a connect again.
  ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
  WindowQuery q;
  q.cls = "TMonitorConnect";
  q.pid = app_.Pid();
  EXPECT_NE(WaitForWindow(q, kWaitMs), nullptr);
}

TEST_F(korvex_Live, EndedStreamWithoutReconnectSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp", 0));
  if (IsSkipped()) return;
  rec_.Control("fault stream.close-after=60");
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 30000)) << "no end-of-stream box";
  WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
  EXPECT_EQ(box.title, "1 " + English("IDM_M16"));
  EXPECT_EQ(box.text, English("IDM_M13"));
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  EXPECT_EQ(rec_.Count("login result=accepted"), 1);
}

}  // namespace
