// An operator picks a recorder channel in Korvex and watches it live: the
// simulated recorder runs as a process of its own, Korvex is driven from here
// through its window menu and connect dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

std::string HostBook(int port, int autoReconnect, const std::string& ip = "127.0.0.1", const std::string& host = "Gate",
                     const std::string& channel = "Door") {
  return HostBookXml({{host, ip, port, 2, {{channel, 1, 30, 20}, {"Yard", 0, 60, 40}}}}, autoReconnect);
}

class korvex_Live : public KorvexSession {
 protected:
  korvex_Live() : KorvexSession("live") {}

  // A recorder that takes the connection and never answers the login:
  // Korvex gives up at its recorder wait, says so, and lets the connection go.
  void ExpectSilentRecorderGivenUp();

  void StartBoth(const std::string& recorderArgs, int autoReconnect = 0) {
    if (!rec_.Start(recorderArgs)) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), autoReconnect)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  }

  // Korvex (again) on a host book of one recorder, at `ip`, named `host`,
  // whose first channel is `channel`.
  void RestartKorvex(const std::string& ip, const std::string& host, const std::string& channel) {
    if (app_.Running()) app_.Kill();
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), 0, ip, host, channel)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    hostNames_ = {host};
  }

  // Connect through the dialog: a recorder of the host book (whose hosts are
  // hostNames_; the first when none is named), its channel and a password.
  void ConnectThroughDialog(const std::string& channel, const std::string& password, std::string host = "") {
    if (host.empty()) host = hostNames_.front();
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
    if (ComboItems(hosts) != hostNames_) std::swap(hosts, channels);
    EXPECT_EQ(ComboItems(hosts), hostNames_);
    ASSERT_TRUE(SelectComboText(hosts, host));
    ASSERT_TRUE(WaitUntil([&] { return ComboItems(channels).size() == 2; }, kWaitMs)) << "the channels of " << host;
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

  std::vector<std::string> hostNames_{"Gate"};

  // The connect dialog from window 1's menu and its two lists, as found.
  void OpenConnectDialog(HWND* dlg, HWND* first, HWND* second) {
    ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
    *dlg = WaitForForm("TMonitorConnect");
    ASSERT_NE(*dlg, nullptr) << "no connect dialog";
    ChildQuery cb;
    cb.cls = "ComboBox";
    std::vector<HWND> lists = FindChildren(*dlg, cb);
    ASSERT_EQ(lists.size(), 2u);
    *first = lists[0];
    *second = lists[1];
  }

  // The program answers again: window 1's menu offers a connect.
  void ExpectConnectOffered() {
    ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
    WindowQuery q;
    q.cls = "TMonitorConnect";
    q.pid = app_.Pid();
    EXPECT_NE(WaitForWindow(q, kWaitMs), nullptr);
  }

  std::string BookPath() { return folder_.Path() + "Korvex.xml"; }

  void ExpectPicture() {
    EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";
  }

  // An error box of the program with that text, confirmed.
  void ExpectErrorBox(const std::string& text, int withinMs) {
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, withinMs)) << "no error box";
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(box.text, text);
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  }
};

// The operator works the connect dialog with keys alone: each opening starts
// on the recorder list, Enter on the focused Cancel cancels, and Enter in the
// password presses the default OK.
TEST_F(korvex_Live, TheConnectDialogOpensOnItsFirstFieldAndEnterPressesTheFocusedButton) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --password 1234:3"));
  if (IsSkipped()) return;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    HWND dlg = nullptr, hosts = nullptr, channels = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenConnectDialog(&dlg, &hosts, &channels));
    if (ComboItems(hosts) != hostNames_) std::swap(hosts, channels);
    ChildQuery bq;
    bq.cls = "Button";
    bq.text = English("IDCANCEL");
    const HWND cancel = FindChild(dlg, bq);
    ChildQuery eq;
    eq.cls = "Edit";
    const HWND pwd = FindChild(dlg, eq);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(pwd, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(dlg) == hosts; }, kWaitMs))
        << "the focus is on a " << ClassOf(FocusOf(dlg)) << ", not on the recorder list";
    if (opening == 1) {
      for (int i = 0; i < 6 && FocusOf(dlg) != cancel; ++i) ASSERT_TRUE(RealKeys(dlg, {VK_TAB}));
      ASSERT_EQ(FocusOf(dlg), cancel) << "Tab does not reach Cancel";
      ASSERT_TRUE(RealKeys(dlg, {VK_RETURN}));
      ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
      ASSERT_FALSE(QueryUiState(main_).modal) << "Enter on Cancel started a connect";
    } else {
      ASSERT_TRUE(SelectComboText(hosts, hostNames_.front()));
      ASSERT_TRUE(WaitUntil([&] { return ComboItems(channels).size() == 2; }, kWaitMs));
      ASSERT_TRUE(SelectComboText(channels, "Yard"));
      TypeText(pwd, "1234");
      ASSERT_TRUE(RealClick(pwd, 5, 5));
      ASSERT_TRUE(WaitUntil([&] { return FocusOf(dlg) == pwd; }, kWaitMs));
      ASSERT_TRUE(RealKeys(dlg, {VK_RETURN}));
      ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    }
  }
  ExpectPicture();
  // Only the second opening logged in.
  EXPECT_NE(rec_.Wait("login result=accepted"), "");
  EXPECT_EQ(rec_.Count("login"), 1);
}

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
  ASSERT_NO_FATAL_FAILURE(ExpectSilentRecorderGivenUp());
}

// The seam only shortens: an hour in it leaves Korvex its own 8 s.
TEST_F(korvex_Live, ALongerRecorderWaitInTheSeamIsIgnored) {
  ShortenRecorderWait(3600000);
  ASSERT_NO_FATAL_FAILURE(ExpectSilentRecorderGivenUp());
}

void korvex_Live::ExpectSilentRecorderGivenUp() {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault login.silent --login-timeout 60000"));
  if (IsSkipped()) return;
  // The recorder would hold the connection for a minute; the box comes
  // within the wait's bound only when Korvex gives up at its own wait, and
  // the recorder sees it go.
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(
      ExpectErrorBox(English("IDM_M66") + " Gate " + English("IDM_M67"), kWaitMs));
  EXPECT_FALSE(rec_.Wait("reason=silent", kWaitMs).empty()) << "the recorder still holds the connection";
  // The program is responsive again: the window menu offers a connect.
  ASSERT_NO_FATAL_FAILURE(ExpectConnectOffered());
}

TEST_F(korvex_Live, SilentStreamOpenShowsTheStreamError) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault open.silent"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M68"), kWaitMs));
}

// Half a stream-open reply is no reply: its missing fields are not read as a
// TCP stream.
TEST_F(korvex_Live, CutStreamOpenReplyShowsTheStreamError) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth("--fault open.close-mid-reply"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M68"), kWaitMs));
}

// A stream-open reply lost on the way (the request came through, so the
// recorder streams): Korvex, left without an answer, closes that stream
// rather than leave the recorder sending it to nobody. With automatic
// reconnection on, the window tries again as a dropped stream does and comes
// up without a box; with it off, the operator is told as before.
TEST_F(korvex_Live, LostStreamOpenReplyLeavesNoStreamBehindAndIsTriedAgainUnderAutoReconnect) {
  ShortenRecorderWait();
  if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
  struct Case {
    int autoReconnect;
    bool box;
    size_t streamsLeft;  // the live window's, once it is up again
  };
  const Case cases[] = {{0, true, 0}, {1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("AutoReconnect=" + std::to_string(c.autoReconnect));
    if (app_.Running()) app_.Kill();
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port(), c.autoReconnect)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    const int mark = rec_.Mark();
    ASSERT_EQ(rec_.Control("fault datagram.drop cmd=0x105a"), "ok");
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
    const std::string lost = rec_.Wait("drop cmd=0x105a", kWaitMs, mark);
    ASSERT_NE(lost, "") << "no stream reply was lost";
    const std::string session = "session=" + Field(lost, "session");
    ASSERT_NE(rec_.Wait("stream-start " + session + " transport=udp", kWaitMs, mark), "");
    EXPECT_NE(rec_.Wait("stream-stop " + session + " reason=close", kShortRecorderWaitMs + kWaitMs, mark), "")
        << "the stream of the open Korvex gave up goes on to nobody";
    if (c.box) {
      ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M68"), kWaitMs));
    } else {
      ExpectPicture();
      MessageBoxInfo box;
      EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 500)) << box.text;
      EXPECT_GE(rec_.Count("login result=accepted from=" + std::to_string(mark)), 2) << "no second try";
    }
    size_t streams = 0;
    for (const std::string& line : rec_.ControlList("sessions"))
      streams += line.find(" stream=udp") != std::string::npos ? 1 : 0;
    EXPECT_EQ(streams, c.streamsLeft);
    EXPECT_EQ(rec_.Count("violation"), 0) << rec_.Wait("violation", 0, 0);
  }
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

// A keep-alive never follows the window's own stream close, however near
// the disconnect it falls. Korvex sends one every millisecond here, and the
// window is connected and disconnected several times: the recorder must see
// keep-alives while each stream runs and none for a stream already closed.
TEST_F(korvex_Live, NoKeepAliveFollowsTheWindowsClose) {
  SetEnvironmentVariableA("KX_KEEPALIVE_MS", "1");
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport udp"));
  if (IsSkipped()) return;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("connect " + std::to_string(round + 1));
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
    const std::string started = rec_.Wait("stream-start", kWaitMs, mark);
    ASSERT_NE(started, "");
    ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no live picture in window 1";
    const std::string session = "session=" + Field(started, "session");
    ASSERT_NE(rec_.Wait("keep-alive " + session, kWaitMs, mark), "") << "no keep-alive";
    ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
    ASSERT_NE(rec_.Wait("close " + session, kWaitMs, mark), "") << "no stream close";
    ASSERT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs)) << "the picture stays";
    EXPECT_EQ(rec_.Count("violation"), 0) << rec_.Wait("violation", 0, 0);
  }
  // The last window's datagrams are read by now.
  EXPECT_TRUE(HoldsFor(500, [&] { return rec_.Count("violation") == 0; })) << rec_.Wait("violation", 0, 0);
}

TEST_F(korvex_Live, MulticastStreamPlays) {
  const int groupPort = 32000 + static_cast<int>(GetCurrentProcessId() % 500) * 16;
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport multicast --group-port " + std::to_string(groupPort)));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  EXPECT_FALSE(rec_.Wait("subscribe").empty());
}

// The wall's first window has the focus from the start: once connected, its
// sound is heard without the operator moving the focus. The video window
// shows how many sound blocks its player handed to the sound device.
TEST_F(korvex_Live, ConnectedFocusedWindowIsHeard) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --audio 1"));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  auto played = [&] { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(first_, L"YarrowAudioPlayed"))); };
  EXPECT_TRUE(WaitUntil([&] { return played() >= 10; }, kWaitMs)) << "sound blocks played: " << played();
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
  ASSERT_NO_FATAL_FAILURE(ExpectConnectOffered());
}

// A recorder that comes back in the other video standard is told once per
// window: the reconnects go on every 5 s while the box waits, and add none.
TEST_F(korvex_Live, AStandardChangedOnReconnectIsToldOnceUntilAnswered) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp", 1));
  if (IsSkipped()) return;
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  const std::string started = rec_.Wait("stream-start", kWaitMs, mark);
  ASSERT_NE(started, "");
  ExpectPicture();
  ASSERT_EQ(rec_.Control("fault open.standard=ntsc times=always"), "ok");
  mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("kick session=" + Field(started, "session")), "ok");
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 30000)) << "the other standard was not told";
  EXPECT_EQ(box.text, English("IDM_M122"));
  WindowQuery boxes;
  boxes.cls = "#32770";
  boxes.pid = app_.Pid();
  auto shown = [&] {
    int n = 0;
    for (HWND h : FindTopWindows(boxes)) n += IsWindowVisible(h) ? 1 : 0;
    return n;
  };
  const int told = rec_.Mark();
  EXPECT_TRUE(WaitUntil(
      [&] { return rec_.Count("login result=accepted from=" + std::to_string(told)) >= 2 || shown() > 1; }, 30000))
      << "no further reconnects";
  EXPECT_TRUE(HoldsFor(1000, [&] { return shown() == 1; })) << shown() << " boxes";
  // The recorder sends the wall's standard again: the window comes back.
  ASSERT_EQ(rec_.Control("clear"), "ok");
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  ExpectPicture();
  EXPECT_GE(rec_.Count("stream-start from=" + std::to_string(mark)), 1);
}

TEST_F(korvex_Live, EndedStreamWithoutReconnectSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp", 0));
  if (IsSkipped()) return;
  rec_.Control("fault stream.close-after=60");
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 30000)) << "no end-of-stream box";
  WaitUntil([&] { return !(box.title = GetText(box.hwnd)).empty(); }, 5000);
  EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
  EXPECT_EQ(box.text, "1 " + English("IDM_M16") + "\n" + English("IDM_M13"));
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  EXPECT_EQ(rec_.Count("login result=accepted"), 1);
}

// The language notice may reach the main window alone: the open connect
// dialog takes the new texts from there too.
TEST_F(korvex_Live, LanguageChangeReachesTheOpenConnectDialog) {
  // The progress box below stays up until cancelled, however slow the run.
  ShortenRecorderWait(120000);
  ASSERT_NO_FATAL_FAILURE(StartBoth(""));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
  HWND dlg = WaitForForm("TMonitorConnect");
  ASSERT_NE(dlg, nullptr) << "no connect dialog";
  ASSERT_TRUE(Sync(dlg));
  EXPECT_EQ(GetText(dlg), English("ID_MONITORCONNECT_C"));
  struct Text {
    const char* cls;
    const char* id;
    const char* german;
  };
  const Text texts[] = {
      {"Static", "ID_MONITORCONNECT_LC1", "Rekorder:"},
      {"Static", "ID_MONITORCONNECT_LC2", "Kanal:"},
      {"Static", "ID_ADMINCONNECT_LC2", "Passwort:"},
      {"Button", "IDCANCEL", "Abbrechen"},
  };
  std::vector<HWND> controls;
  for (const Text& t : texts) {
    ChildQuery q;
    q.cls = t.cls;
    q.text = English(t.id);
    controls.push_back(FindChild(dlg, q));
    ASSERT_NE(controls.back(), nullptr) << t.id;
  }
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_EQ(GetText(dlg), "Videofenster verbinden");
  for (size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(GetText(controls[i]), texts[i].german) << texts[i].id;
  ASSERT_NO_FATAL_FAILURE(PressToClose(dlg, "Abbrechen"));

  // Back in English, a connect whose login the recorder leaves unanswered:
  // the progress box follows the next change, its line of names included.
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=English\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  ASSERT_EQ(rec_.Control("fault login.silent"), "ok");
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  HWND progress = WaitForForm("TConnectProgress");
  ASSERT_NE(progress, nullptr) << "no progress box";
  ChildQuery lq;
  lq.cls = "Static";
  HWND label = FindChild(progress, lq);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetText(label).find("Gate : Door") != std::string::npos; }, kWaitMs));
  EXPECT_EQ(GetText(label), English("ID_PROGRESS_LC3") + " Gate : Door " + English("ID_PROGRESS_LC2"));
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  ASSERT_TRUE(Sync(progress));
  EXPECT_EQ(GetText(progress), "Verbindung wird aufgebaut");
  EXPECT_EQ(GetText(label), "Verbindung zu Gate : Door , bitte warten...");
  ChildQuery cancel;
  cancel.cls = "Button";
  cancel.text = "Abbrechen";
  ASSERT_TRUE(Click(FindChild(progress, cancel)));
  ASSERT_TRUE(WaitForWindowGone(progress, kWaitMs));
}

TEST_F(korvex_Live, MainWindowAnswersWhileReconnectsWaitOnASilentRecorder) {
  // Korvex's own 8 s wait: every reconnect's login waits it out in full.
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport tcp --login-timeout 60000", 1));
  if (IsSkipped()) return;
  rec_.Control("fault stream.close-after=60");
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
  // From now on the recorder takes logins and never answers them.
  ASSERT_EQ(rec_.Control("fault login.silent always").rfind("ok", 0), 0u);
  ASSERT_FALSE(rec_.Wait("stream-stop", 30000).empty());
  const int dropped = rec_.Mark();

  // The window is pending reconnect: every 5 s a login goes out and hangs
  // for Korvex's whole 8 s wait. A window thread that waited with it would
  // answer only once the login was given up: throughout, the main window
  // answers, and again and again while a login hangs (one the recorder took
  // and Korvex has not given up). (How fast it answers is the soak's
  // measure, not a test's.)
  const std::string from = " from=" + std::to_string(dropped);
  auto hanging = [&] {
    return rec_.Count("rx proto=tcp cmd=0x11f4" + from) > rec_.Count("disconnect reason=silent" + from);
  };
  DWORD took = 0, slowest = 0;
  int whileHanging = 0;
  const bool answered = HoldsFor(12000, [&] {
    const bool ok = AnswersWithin(main_, DWORD(Stretched(kHangBoundMs)), &took);
    slowest = std::max(slowest, took);
    if (ok && hanging()) ++whileHanging;
    return ok;
  });
  EXPECT_TRUE(answered) << "the main window did not answer for " << took << " ms while a login waited";
  EXPECT_GE(whileHanging, 2) << "the main window answered " << whileHanging << " times while a login hung";
  std::printf("slowest answer of the main window: %lu ms\n", static_cast<unsigned long>(slowest));
  EXPECT_GE(rec_.Count("rx proto=tcp cmd=0x11f4 from=" + std::to_string(dropped)), 1) << "no reconnect was tried";
  EXPECT_EQ(rec_.Count("login result=accepted from=" + std::to_string(dropped)), 0);
  // The wall's menu still opens and offers a connect.
  ASSERT_NO_FATAL_FAILURE(ExpectConnectOffered());
}

TEST_F(korvex_Live, CancelledConnectLeavesNothingBehindForTheNextConnect) {
  // A slow recorder answers logins late; a good one at another address.
  if (!rec_.Start("--transport udp --fault login.delay=4000")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(rec2_.Start("--transport udp --bind 127.0.0.2 --session-base 100"));
  hostNames_ = {"Slow", "Good"};
  const std::vector<HostChannel> channels{{"Door", 0, 30, 20}, {"Yard", 0, 60, 40}};
  ASSERT_NO_FATAL_FAILURE(StartKorvex(
      HostBookXml({{"Slow", "127.0.0.1", rec_.port(), 2, channels}, {"Good", "127.0.0.2", rec2_.port(), 2, channels}})));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());

  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234", "Slow"));
  HWND box = WaitForForm("TConnectProgress");
  ASSERT_NE(box, nullptr) << "no progress box";
  ASSERT_FALSE(rec_.Wait("rx proto=tcp cmd=0x11f4").empty());
  ChildQuery bq;
  bq.cls = "Button";
  HWND cancel = FindChild(box, bq);
  ASSERT_NE(cancel, nullptr);
  ClickAsync(cancel);
  ASSERT_TRUE(WaitForWindowGone(box, kWaitMs));

  // At once to the good recorder: its picture comes.
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Yard", "1234", "Good"));
  const std::string accepted = rec2_.Wait("login result=accepted");
  const int session = std::atoi(Field(accepted, "session").c_str());
  ASSERT_GE(session, 100);
  ExpectPicture();

  // The slow recorder's late answer comes and changes nothing: the picture
  // stays, and the good session's byte is what keep-alive and close carry.
  ASSERT_FALSE(rec_.Wait("login result=accepted", 20000).empty());
  EXPECT_TRUE(HoldsFor(1500, [&] { return ShowsColourBars(first_); })) << "the picture went";
  const int late = rec2_.Mark();
  const std::string alive = rec2_.Wait("rx proto=udp cmd=0x106a", 20000, late);
  ASSERT_FALSE(alive.empty()) << "no keep-alive";
  char want[32];
  std::snprintf(want, sizeof want, "0000106a%02x00000001", session);
  EXPECT_EQ(Field(alive, "hex"), want);
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  std::snprintf(want, sizeof want, "00001065%02x00000001", session);
  EXPECT_EQ(Field(rec2_.Wait("rx proto=udp cmd=0x1065"), "hex"), want);
  EXPECT_EQ(rec_.Count("rx cmd=0x1064"), 0);
  EXPECT_EQ(rec_.Count("violation"), 0);
  EXPECT_EQ(rec2_.Count("violation"), 0);
  MessageBoxInfo msg;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), msg, 500)) << msg.text;
}

// A recorder is named in the host book by its address or by a host name, and
// any name the book holds may be long: the window goes live all the same,
// the progress and the boxes name the recorder by its book name (cut to what
// a control shows), and the book counts the window in and out again.
TEST_F(korvex_Live, RecorderOfAnyBookNameAndAddressIsShownAndCounted) {
  if (!rec_.Start("--transport tcp")) GTEST_SKIP() << "no simulated recorder";
  ShortenRecorderWait();
  const std::string longHost(4096, 'H'), longChannel(4096, 'C');
  struct Case {
    std::string ip, host, channel;
    std::string shownHost, shownChannel;  // as the progress box shows them
  };
  const Case cases[] = {
      {"localhost", "Gate", "Door", "Gate", "Door"},
      {"127.0.0.1", longHost, longChannel, longHost.substr(0, 255), longChannel.substr(0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip + " " + std::to_string(c.host.size()));
    ASSERT_NO_FATAL_FAILURE(RestartKorvex(c.ip, c.host, c.channel));
    // A login left unanswered keeps the progress box up to be read; cancelled.
    const int silentFrom = rec_.Mark();
    ASSERT_EQ(rec_.Control("fault login.silent"), "ok");
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog(c.channel, "1234"));
    HWND progress = WaitForForm("TConnectProgress");
    ASSERT_NE(progress, nullptr) << "no progress box";
    ChildQuery lq;
    lq.cls = "Static";
    HWND label = FindChild(progress, lq);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(GetText(label), English("ID_PROGRESS_LC3") + " " + c.shownHost + " : " + c.shownChannel + " " +
                                  English("ID_PROGRESS_LC2"));
    // Cancelled once the recorder took the login it leaves unanswered: the
    // fault is then spent, and the connect below is answered.
    ASSERT_FALSE(rec_.Wait("fault login.silent", kWaitMs, silentFrom).empty());
    ChildQuery cancel;
    cancel.cls = "Button";
    cancel.text = English("IDCANCEL");
    ASSERT_TRUE(Click(FindChild(progress, cancel)));
    ASSERT_TRUE(WaitForWindowGone(progress, kWaitMs));

    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog(c.channel, "1234"));
    ExpectPicture();
    EXPECT_FALSE(rec_.Wait("stream-start transport=tcp ch=0", kWaitMs, mark).empty());
    EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(BookPath(), c.channel) == "1"; }, kWaitMs))
        << "the window was not counted";
    ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
    EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(BookPath(), c.channel) == "0"; }, kWaitMs))
        << "the window was not counted out";
  }
  EXPECT_EQ(rec_.Count("violation"), 0) << rec_.Wait("violation", 0);
}

// A name that does not resolve fails as a connection to that recorder, by
// its book name, and reaches no recorder at all.
TEST_F(korvex_Live, RecorderNameThatDoesNotResolveFailsToConnect) {
  if (!rec_.Start("")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(RestartKorvex("no-such-recorder.invalid", "Gate", "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English("IDM_M66") + " Gate " + English("IDM_M67"), kWaitMs));
  EXPECT_EQ(rec_.Count("connect"), 0);
}

// A refused login whose status has no text, and a stream-open reply the
// window cannot use, each say so in a box; the window stays idle for the next try.
TEST_F(korvex_Live, RefusalsAndUnusableStreamRepliesAlwaysSayWhy) {
  const int groupPort = 32000 + static_cast<int>(GetCurrentProcessId() % 500) * 16;
  ASSERT_NO_FATAL_FAILURE(StartBoth("--transport multicast --group-port " + std::to_string(groupPort)));
  if (IsSkipped()) return;
  struct Case {
    const char* fault;
    const char* text;
  };
  const Case cases[] = {
      {"login.refuse=1", "IDM_M5"},
      {"login.refuse=3", "IDM_LOGIN_REFUSED"},
      {"open.transport=7", "IDM_M68"},
      {"open.group=0.0.0.0", "IDM_M68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(rec_.Control(std::string("fault ") + c.fault), "ok");
    ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
    ASSERT_NO_FATAL_FAILURE(ExpectErrorBox(English(c.text), kWaitMs));
    EXPECT_FALSE(rec_.Wait(std::string("fault ") + c.fault).empty());
  }
  // Nothing is left behind: the next connect plays.
  ASSERT_NO_FATAL_FAILURE(ConnectThroughDialog("Door", "1234"));
  ExpectPicture();
}

// Korvex closed the moment a window is live leaves that window's count in
// the book: the count is written off the window thread, and what is still to
// be written is written before the program ends. A book of thousands of
// hosts makes that write a long one.
TEST_F(korvex_Live, CountOfAConnectIsInTheBookWhenKorvexQuitsAtOnce) {
  if (!rec_.Start("--transport tcp --password 1234:3")) GTEST_SKIP() << "no simulated recorder";
  std::vector<HostSpec> hosts{{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Yard", 0, 60, 40}}}};
  for (int i = 1; i < 20000; ++i) {
    char name[16], ip[24];
    std::snprintf(name, sizeof name, "Host%05d", i);
    std::snprintf(ip, sizeof ip, "10.%d.%d.%d", i / 62500, i / 250 % 250, i % 250 + 1);
    hosts.push_back({name, ip, rec_.port(), 1, {{"Far", 1, 30, 20}}});
  }
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(hosts)));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_EQ(MonitorStateInFile(BookPath(), "Yard"), "0");

  HWND dlg = nullptr, hostList = nullptr, channelList = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenConnectDialog(&dlg, &hostList, &channelList));
  const int count = static_cast<int>(hosts.size());
  // A hang bound for twenty thousand rows on a machine that may be busy.
  ASSERT_TRUE(WaitUntil([&] { return ComboCount(hostList) == count || ComboCount(channelList) == count; },
                        3 * kWaitMs))
      << "the hosts are not listed";
  if (ComboCount(hostList) != count) std::swap(hostList, channelList);
  ASSERT_EQ(ComboItem(hostList, 0), "Gate");
  ASSERT_TRUE(SelectCombo(hostList, 0));
  ASSERT_TRUE(WaitUntil([&] { return ComboItems(channelList) == std::vector<std::string>{"Door", "Yard"}; }, kWaitMs));
  ASSERT_TRUE(SelectComboText(channelList, "Yard"));
  ChildQuery ed;
  ed.cls = "Edit";
  TypeText(FindChild(dlg, ed), "1234");
  ChildQuery ok;
  ok.cls = "Button";
  ok.text = English("IDOK1");
  ClickAsync(FindChild(dlg, ok));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  ExpectPicture();
  ASSERT_TRUE(PostMessageA(main_, WM_CLOSE, 0, 0));
  ASSERT_TRUE(app_.WaitExit(kWaitMs)) << "Korvex did not end";
  EXPECT_EQ(MonitorStateInFile(BookPath(), "Yard"), "1");
}

// A book of thousands of recorders: both connect dialogs list every one, and
// the last of the list is the one they connect to.
TEST_F(korvex_Live, BookOfThousandsOfHostsReachesItsLastHost) {
  if (!rec_.Start("--transport tcp --password 1234:3")) GTEST_SKIP() << "no simulated recorder";
  constexpr int kHosts = 2000;
  std::vector<HostSpec> hosts;
  for (int i = 1; i < kHosts; ++i) {
    char name[16], ip[24];
    std::snprintf(name, sizeof name, "Host%04d", i);
    std::snprintf(ip, sizeof ip, "10.0.%d.%d", i / 250, i % 250 + 1);
    hosts.push_back({name, ip, rec_.port(), 1, {{"Door", 1, 30, 20}}});
  }
  const std::string last = "Host2000";
  hosts.push_back({last, "127.0.0.1", rec_.port(), 1, {{"Last", 1, 30, 20}}});
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(hosts)));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());

  ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
  HWND dlg = WaitForForm("TMonitorConnect");
  ASSERT_NE(dlg, nullptr) << "no connect dialog";
  ChildQuery cb;
  cb.cls = "ComboBox";
  std::vector<HWND> lists = FindChildren(dlg, cb);
  ASSERT_EQ(lists.size(), 2u);
  HWND hostList = lists[0], channelList = lists[1];
  if (ComboCount(hostList) != kHosts) std::swap(hostList, channelList);
  ASSERT_EQ(ComboCount(hostList), kHosts);
  EXPECT_EQ(ComboItem(hostList, 0), "Host0001");
  EXPECT_EQ(ComboItem(hostList, kHosts - 1), last);
  ASSERT_TRUE(SelectCombo(hostList, kHosts - 1));
  ASSERT_TRUE(WaitUntil([&] { return ComboItems(channelList) == std::vector<std::string>{"Last"}; }, kWaitMs));
  ChildQuery ed;
  ed.cls = "Edit";
  TypeText(FindChild(dlg, ed), "1234");
  ChildQuery ok;
  ok.cls = "Button";
  ok.text = English("IDOK1");
  ClickAsync(FindChild(dlg, ok));
  ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
  ExpectPicture();
  EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(BookPath(), "Last") == "1"; }, kWaitMs));
  // Disconnected first, so that no end-of-stream box meets the login dialog.
  ASSERT_NO_FATAL_FAILURE(WindowMenu(1));
  EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(first_); }, kWaitMs));
  // The last host's count goes back down in the file.
  EXPECT_TRUE(WaitUntil([&] { return MonitorStateInFile(BookPath(), "Last") == "0"; }, kWaitMs))
      << MonitorStateInFile(BookPath(), "Last");

  HWND login = OpenLoginDialog("1234");
  ASSERT_NE(login, nullptr) << "no login dialog";
  HWND servers = FindChild(login, cb);
  ASSERT_NE(servers, nullptr);
  ASSERT_EQ(ComboCount(servers), kHosts);
  EXPECT_EQ(ComboItem(servers, kHosts - 1), last);
  ASSERT_TRUE(SelectCombo(servers, kHosts - 1));
  ASSERT_NO_FATAL_FAILURE(PressLoginOk(login));
  ASSERT_TRUE(WaitForWindowGone(login, kWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(Ctl(mainids::kRemoteConfigBtn)); }, kWaitMs)) << "not logged in";
  EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), last);
  EXPECT_EQ(rec_.Count("violation"), 0);
}

}  // namespace
