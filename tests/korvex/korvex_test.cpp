// Korvex as an operator sees it: started from a program folder of its own,
// its main window driven from this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/programfolder.h"

using namespace guidriver;
using korvextest::English;
using korvextest::ProgramFolder;

namespace {

// With every test lane starting programs at once on a loaded machine, the
// main window has taken more than 30 s to show.
constexpr int kStartMs = 60000;
constexpr int kWaitMs = 15000;

const char kHostBook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<HostBook Name=\"Site\" DisconnectTime=\"2\" AutoReconnect=\"0\" VideoFormat=\"0\" OSD=\"15\" ThirdSoft=\"\" "
    "map=\"\" TimeSetInterval=\"1\">\r\n"
    "  <Host Name=\"Gate\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"1234\" Admin=\"admin\" num=\"2\" map=\"True\" "
    "CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"Door\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" AlarmRecord=\"3\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "    <channel Name=\"Yard\" ChannelState=\"1\" CirclePlay=\"0\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"60\" CoordinateX=\"40\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n"
    "</HostBook>\r\n";

// The same book declared GB2312, with names in that encoding ("Gate" and
// "Door" in Chinese: da men, men kou).
const char kHostBookGb2312[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<HostBook Name=\"\xD5\xBE\xB5\xE3\" DisconnectTime=\"5\" VideoFormat=\"0\">\r\n"
    "  <Host Name=\"\xB4\xF3\xC3\xC5\" IP=\"127.0.0.1\" Port=\"5000\" Password=\"\" Admin=\"\" num=\"1\" map=\"True\" "
    "CoordinateX=\"40\" CoordinateY=\"50\">\r\n"
    "    <channel Name=\"\xC3\xC5\xBF\xDA\" ChannelState=\"1\" CirclePlay=\"1\" MonitorState=\"0\" AlarmRecord=\"0\" "
    "AlarmRecordTime=\"30\" CoordinateX=\"20\" CoordinateY=\"20\"/>\r\n"
    "  </Host>\r\n"
    "</HostBook>\r\n";


struct WallWindow {
  HWND hwnd;
  RECT rect;   // in the panel's client coordinates
};

// The expected cell of window i in a layout over a panel of w x h.
RECT Cell(int col0, int row0, int cols, int rows, int n, int w, int h) {
  return RECT{col0 * w / n, row0 * h / n, (col0 + cols) * w / n, (row0 + rows) * h / n};
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return buf;
}

class korvex_Main : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && main_) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      SaveScreenshot(OwnFolder() + "korvex_failed_" + info->name() + ".bmp");
    }
    for (Process* p : {&second_, &app_}) {
      if (p->Running()) p->Kill();
    }
  }

  // Writes the host book (none when empty) and starts the program.
  void Start(const std::string& hostBook = kHostBook) {
    ASSERT_TRUE(folder_.Ok());
    if (!hostBook.empty()) {
      ASSERT_TRUE(testsupport::WriteFile(Book(), hostBook));
    }
    app_ = Process::Start(folder_.Exe(), "", folder_.Path());
    ASSERT_TRUE(app_.Valid());
  }

  void StartAndFindMain(const std::string& hostBook = kHostBook) {
    ASSERT_NO_FATAL_FAILURE(Start(hostBook));
    WindowQuery q;
    q.cls = "TMainForm";
    main_ = WaitForWindowOf(app_, q, kStartMs);
    ASSERT_NE(main_, nullptr) << WhyNoWindow(app_, "Korvex.exe");
    ASSERT_TRUE(Sync(main_));
    panel_ = Ctl(mainids::kVideoPanel);
    ASSERT_NE(panel_, nullptr);
  }

  std::string Book() const { return folder_.Path() + "Korvex.xml"; }

  HWND Ctl(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(main_, q);
  }

  // Clicks an image button in its middle, as the mouse would.
  void ClickBtn(int id) {
    HWND b = Ctl(id);
    ASSERT_NE(b, nullptr) << "no control " << id;
    RECT r;
    GetClientRect(b, &r);
    MouseClick(b, r.right / 2, r.bottom / 2);
    ASSERT_TRUE(Sync(b));
  }

  std::vector<WallWindow> VisibleWall() {
    std::vector<WallWindow> out;
    ChildQuery q;
    q.cls = "YarrowVideoWindow";
    for (HWND h : FindChildren(panel_, q)) {
      if (!IsWindowVisible(h)) continue;
      RECT r;
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, panel_, reinterpret_cast<POINT*>(&r), 2);
      out.push_back({h, r});
    }
    return out;
  }

  // The windows of the nine-window start, by index (their cells tell which is which).
  void LearnWallIndices() {
    RECT pc;
    GetClientRect(panel_, &pc);
    std::vector<WallWindow> wall = VisibleWall();
    ASSERT_EQ(wall.size(), 9u);
    for (const WallWindow& w : wall) {
      for (int i = 0; i < 9; ++i) {
        if (SameRect(w.rect, Cell(i % 3, i / 3, 1, 1, 3, pc.right, pc.bottom))) index_[w.hwnd] = i;
      }
    }
    ASSERT_EQ(index_.size(), 9u) << "the nine windows do not tile the panel";
  }

  // Waits until the visible wall windows are exactly `expected` (index -> rect).
  ::testing::AssertionResult WallIs(const std::map<int, RECT>& expected) {
    std::string last;
    bool ok = WaitUntil(
        [&] {
          std::map<int, RECT> seen;
          last.clear();
          for (const WallWindow& w : VisibleWall()) {
            int i = index_.count(w.hwnd) ? index_[w.hwnd] : -1;
            seen[i] = w.rect;
            last += " " + std::to_string(i) + Show(w.rect);
          }
          if (seen.size() != expected.size()) return false;
          for (const auto& e : expected) {
            auto it = seen.find(e.first);
            if (it == seen.end() || !SameRect(it->second, e.second)) return false;
          }
          return true;
        },
        kWaitMs);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wall shows" << last;
  }

  std::map<int, RECT> Layout(int mode, int single = 0) {
    RECT pc;
    GetClientRect(panel_, &pc);
    const int w = pc.right, h = pc.bottom;
    std::map<int, RECT> m;
    switch (mode) {
      case 0: m[single] = RECT{0, 0, w, h}; break;
      case 1:
        for (int i = 0; i < 4; ++i) m[i] = Cell(i % 2, i / 2, 1, 1, 2, w, h);
        break;
      case 2:
        m[0] = Cell(0, 0, 2, 2, 3, w, h);
        m[1] = Cell(2, 0, 1, 1, 3, w, h);
        m[2] = Cell(2, 1, 1, 1, 3, w, h);
        for (int i = 3; i < 6; ++i) m[i] = Cell(i - 3, 2, 1, 1, 3, w, h);
        break;
      case 3:
        for (int i = 0; i < 9; ++i) m[i] = Cell(i % 3, i / 3, 1, 1, 3, w, h);
        break;
    }
    return m;
  }

  std::string WaitTextChange(HWND h, const std::string& from, int ms) {
    std::string now = from;
    WaitUntil(
        [&] {
          now = GetText(h);
          return now != from;
        },
        ms);
    return now;
  }

  // Presses the power button, answers its question and expects the program to end.
  void ExitThroughPowerButton() {
    ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kPowerBtn));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no exit question";
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    DWORD code = 0xDEADBEEF;
    ASSERT_TRUE(app_.WaitExit(kWaitMs, &code)) << "the program did not end";
    EXPECT_EQ(code, 0u);
  }

  ProgramFolder folder_;
  Process app_;
  Process second_;
  HWND main_ = nullptr;
  HWND panel_ = nullptr;
  std::map<HWND, int> index_;
};

TEST_F(korvex_Main, StartsBorderlessWithTheWallTheEngineGrants) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  RECT r = ScreenRect(main_);
  EXPECT_EQ(r.left, -2);
  EXPECT_EQ(r.top, -2);
  RECT client;
  GetClientRect(main_, &client);
  EXPECT_EQ(client.right, 1026);
  EXPECT_EQ(client.bottom, 770);
  EXPECT_EQ(GetWindowLongA(main_, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);

  // The stand-in engine grants nine windows: all layout and window buttons work.
  ASSERT_NO_FATAL_FAILURE(LearnWallIndices());
  EXPECT_TRUE(WallIs(Layout(3)));
  for (int id : {mainids::kSingleBtn, mainids::kSplit4Btn, mainids::kSplit6Btn, mainids::kSplit9Btn})
    EXPECT_TRUE(IsEnabled(Ctl(id))) << id;
  for (int w = 0; w < 9; ++w) EXPECT_TRUE(IsEnabled(Ctl(mainids::kChannelBtn1 + w))) << w;

  // Buttons of the administrator session wait for a login; the status panel is hidden.
  for (int id : {mainids::kRemoteConfigBtn, mainids::kRemoteTalkBtn, mainids::kRemoteUpdateBtn,
                 mainids::kRemoteResetBtn, mainids::kNetBackupBtn})
    EXPECT_FALSE(IsEnabled(Ctl(id))) << id;
  for (int id : {mainids::kRemoteConnectBtn, mainids::kLocalConfigBtn, mainids::kBrenvikBtn, mainids::kKestrumBtn,
                 mainids::kMapConnectBtn, mainids::kCircleMonitorBtn, mainids::kPowerBtn})
    EXPECT_TRUE(IsEnabled(Ctl(id))) << id;
  EXPECT_FALSE(IsShown(Ctl(mainids::kStatusPanel)));

  // Folders and serial-port defaults beside the program.
  for (const char* f : {"Maps", "Mpeg", "Picture"}) EXPECT_TRUE(testsupport::IsFolder(folder_.Path() + f)) << f;
  std::string serial;
  ASSERT_TRUE(testsupport::ReadFile(folder_.Path() + "SerialPort.ini", serial));
  EXPECT_EQ(serial,
            "[SerialPort]\r\nSerialPort=COM1\r\nBaudRate=2400\r\nDataBit=8\r\nParityBit=N\r\nStopBit=1\r\n"
            "DataStream=N\r\nActive=0\r\n");

  // What the screen shows of the window (it reaches 2 pixels past the top
  // left corner): the title strip painted, saved for a look.
  Image shot;
  bool painted = WaitUntil(
      [&] {
        Image screen = CaptureScreen();
        if (screen.Empty() || screen.width < r.right || screen.height < r.bottom) return false;
        shot.width = r.right;
        shot.height = r.bottom;
        shot.pixels.clear();
        for (int y = 0; y < r.bottom; ++y)
          for (int x = 0; x < r.right; ++x) shot.pixels.push_back(screen.At(x, y));
        return shot.At(100, 10) != 0 && shot.At(900, 400) != 0;
      },
      kWaitMs);
  EXPECT_TRUE(painted) << "the window was not painted";
  EXPECT_TRUE(shot.SaveBmp(OwnFolder() + "korvex_main_window.bmp"));
}

TEST_F(korvex_Main, LayoutAndWindowButtonsSwitchTheWall) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  ASSERT_NO_FATAL_FAILURE(LearnWallIndices());

  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSplit4Btn));
  EXPECT_TRUE(WallIs(Layout(1)));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSplit6Btn));
  EXPECT_TRUE(WallIs(Layout(2)));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSplit9Btn));
  EXPECT_TRUE(WallIs(Layout(3)));
  // One window: the focused one, window 1 at start.
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSingleBtn));
  EXPECT_TRUE(WallIs(Layout(0, 0)));

  // A window button shows that window alone.
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kChannelBtn1 + 4));
  EXPECT_TRUE(WallIs(Layout(0, 4)));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSplit9Btn));
  EXPECT_TRUE(WallIs(Layout(3)));

  // A click on the wall focuses the window under the mouse; one-window shows it.
  HWND seventh = nullptr;
  for (const auto& e : index_) {
    if (e.second == 7) seventh = e.first;
  }
  ASSERT_NE(seventh, nullptr);
  MouseClick(seventh, 20, 20);
  ASSERT_TRUE(Sync(main_));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSingleBtn));
  EXPECT_TRUE(WallIs(Layout(0, 7)));
}

TEST_F(korvex_Main, ClockLabelsRunAndShowEnglishTexts) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  HWND time = Ctl(mainids::kTimeLabel);
  std::string first = GetText(time);
  int h, m, s;
  ASSERT_EQ(std::sscanf(first.c_str(), "%2d:%2d:%2d", &h, &m, &s), 3) << first;
  EXPECT_EQ(first.size(), 8u);
  std::string later = WaitTextChange(time, first, 5000);
  EXPECT_NE(later, first) << "the clock does not run";

  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[32];
  std::snprintf(date, sizeof date, "%d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
  EXPECT_EQ(GetText(Ctl(mainids::kDateLabel)), date);
  const char* days[] = {"IDS_SUNDAY",   "IDS_MONDAY", "IDS_TUESDAY", "IDS_WEDNESDAY",
                        "IDS_THURSDAY", "IDS_FRIDAY", "IDS_SATURDAY"};
  EXPECT_EQ(GetText(Ctl(mainids::kWeekLabel)), English(days[now.wDayOfWeek]));

  EXPECT_EQ(HintOf(Ctl(mainids::kPowerBtn)), English("ID_MAIN_POWER_BH"));
  EXPECT_EQ(HintOf(Ctl(mainids::kSplit6Btn)), English("ID_MAIN_SPLIT6_BH"));
  EXPECT_EQ(HintOf(Ctl(mainids::kRemoteConnectBtn)), English("ID_MAIN_REMOTECONNECT_BH1"));
  EXPECT_EQ(GetText(Ctl(mainids::kAlarmInfo)), "  " + English("ID_MAIN_ALARMINFO_LC") + "  ");
  EXPECT_EQ(GetText(Ctl(mainids::kDiskUsedLabel)), English("ID_MAIN_DISKUSED_LC"));
}

TEST_F(korvex_Main, DesignTextsStayWithoutTheStringSection) {
  ASSERT_TRUE(folder_.Ok());
  // A string file that holds other programs' texts but none of Korvex's.
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "Languages\\English.lng",
                                    "[Language]\r\nName=English\r\n\r\n[Dorrak]\r\nIDM_M1=elsewhere\r\n"));
  DeleteFileA((folder_.Path() + "Languages\\Deutsch.lng").c_str());
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  EXPECT_EQ(HintOf(Ctl(mainids::kPowerBtn)), "Power off");
  EXPECT_EQ(HintOf(Ctl(mainids::kSplit6Btn)), "6 windows");
  EXPECT_EQ(GetText(Ctl(mainids::kAlarmInfo)), "  Alarm  ");
  EXPECT_EQ(GetText(Ctl(mainids::kDiskUsedLabel)), "Used:");
  // The program still works: the clock runs and the power button ends it.
  HWND time = Ctl(mainids::kTimeLabel);
  std::string first = GetText(time);
  EXPECT_NE(WaitTextChange(time, first, 5000), first);
  ASSERT_NO_FATAL_FAILURE(ExitThroughPowerButton());
}

TEST_F(korvex_Main, LanguageChangeReloadsTheTexts) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  ASSERT_EQ(HintOf(Ctl(mainids::kPowerBtn)), English("ID_MAIN_POWER_BH"));
  // A German file that lacks one of the texts.
  const std::string german = folder_.Path() + "Languages\\Deutsch.lng";
  std::string text;
  ASSERT_TRUE(testsupport::ReadFile(german, text));
  const size_t line = text.find("ID_MAIN_KESTRUM_BH=");
  ASSERT_NE(line, std::string::npos);
  text.erase(line, text.find('\n', line) + 1 - line);
  ASSERT_TRUE(testsupport::WriteFile(german, text));
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "language.ini", "[Language]\r\nCurrent=Deutsch\r\n"));
  PostMessageA(main_, 0x9100, 0, 0);
  ASSERT_TRUE(WaitForPostedTaken(main_));
  EXPECT_EQ(HintOf(Ctl(mainids::kPowerBtn)), "Beenden");
  EXPECT_EQ(HintOf(Ctl(mainids::kSingleBtn)), "Ein Fenster");
  // Texts that the German file lacks come from the English one.
  EXPECT_EQ(HintOf(Ctl(mainids::kKestrumBtn)), English("ID_MAIN_KESTRUM_BH"));
}

// The language is chosen outside the programs: the launcher beside the string
// library opens its dialog, and the running Korvex follows the choice.
TEST_F(korvex_Main, TheLanguageLauncherSwitchesTheRunningProgram) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  ASSERT_EQ(HintOf(Ctl(mainids::kPowerBtn)), English("ID_MAIN_POWER_BH"));
  ASSERT_TRUE(CopyFileA((OwnFolder() + "SetLanguage.exe").c_str(), (folder_.Path() + "SetLanguage.exe").c_str(),
                        FALSE));
  Process launcher = Process::Start(folder_.Path() + "SetLanguage.exe", "", folder_.Path());
  ASSERT_TRUE(launcher.Valid());
  WindowQuery q;
  q.cls = "#32770";
  q.pid = launcher.Pid();
  HWND dialog = WaitForWindow(q, kWaitMs);
  ASSERT_NE(dialog, nullptr) << "the language dialog did not open";
  ChildQuery lq;
  lq.cls = "ListBox";
  HWND list = FindChild(dialog, lq);
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> names = ListBoxItems(list);
  const auto german = std::find(names.begin(), names.end(), "Deutsch");
  ASSERT_NE(german, names.end()) << "the dialog lists no German";
  // The operator's pointer picks German and presses OK.
  ASSERT_TRUE(BringToFront(dialog, kWaitMs));
  RECT item{};
  ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, WPARAM(german - names.begin()), reinterpret_cast<LPARAM>(&item)),
            LB_ERR);
  const LRESULT wanted = german - names.begin();
  ASSERT_TRUE(RealClickForeign(list, item.left + 10, (item.top + item.bottom) / 2));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == wanted; }, kWaitMs));
  ChildQuery ok;
  ok.id = IDOK;
  HWND okButton = FindChild(dialog, ok);
  ASSERT_NE(okButton, nullptr);
  RECT r;
  GetClientRect(okButton, &r);
  ASSERT_TRUE(RealClickForeign(okButton, r.right / 2, r.bottom / 2));
  DWORD code = 0;
  ASSERT_TRUE(launcher.WaitExit(kWaitMs, &code)) << "the launcher stays";
  EXPECT_EQ(code, 1u) << "the launcher says the language changed";
  std::string ini;
  ASSERT_TRUE(testsupport::ReadFile(folder_.Path() + "language.ini", ini));
  EXPECT_NE(ini.find("Deutsch"), std::string::npos) << ini;
  const std::string beenden = testsupport::ShippedText("Deutsch.lng", "Korvex", "ID_MAIN_POWER_BH");
  EXPECT_TRUE(WaitUntil([&] { return HintOf(Ctl(mainids::kPowerBtn)) == beenden; }, kWaitMs))
      << HintOf(Ctl(mainids::kPowerBtn));
}

// The main window's timers after start-up: the clock, the lights and the
// playback advance run; the rest wait for what starts them.
TEST_F(korvex_Main, TimersStartAsDesigned) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  constexpr int kStopped = 1, kRunning = 2;
  const std::pair<const char*, int> timers[] = {
      {"LightTimer", kRunning},      {"TimeCount", kRunning},         {"UpTrackTime", kRunning},
      {"AlarmTime1", kStopped},      {"AlarmTime9", kStopped},        {"Tdisconnect", kStopped},
      {"CircleTotalTime", kStopped}, {"CircleHostTime", kStopped},    {"TmReconnect", kStopped},
      {"Timer_UdpHeartBeat", kStopped}, {"Timer_MCastHeartBeat", kStopped}, {"TmFrame", kStopped},
  };
  for (const auto& t : timers) EXPECT_EQ(TimerState(main_, t.first), t.second) << t.first;
  EXPECT_EQ(TimerState(main_, "NoSuchTimer"), 0);
}

// A test program stopped from outside (ended at its time limit) leaves its
// Korvex running, and that copy holds the one-instance mutex. The next test's
// program folder ends it, so the next Korvex starts instead of saying
// "already running" and ending.
TEST(korvex_LeftOver, AKorvexLeftByAStoppedTestDoesNotStopTheNextOnesStart) {
  HANDLE left = nullptr;
  {
    ProgramFolder earlier;
    ASSERT_TRUE(earlier.Ok());
    ASSERT_TRUE(testsupport::WriteFile(earlier.Path() + "Korvex.xml", kHostBook));
    // Started as a stopped test's program would have left it: nobody ends it.
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + earlier.Exe() + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, earlier.Path().c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    left = pi.hProcess;
    WindowQuery q;
    q.cls = "TMainForm";
    q.pid = pi.dwProcessId;
    ASSERT_NE(WaitForWindow(q, kStartMs), nullptr) << "the earlier Korvex did not start";
  }
  ProgramFolder next;
  ASSERT_TRUE(next.Ok());
  ASSERT_TRUE(testsupport::WriteFile(next.Path() + "Korvex.xml", kHostBook));
  EXPECT_EQ(WaitForSingleObject(left, 0), WAIT_OBJECT_0) << "the earlier Korvex still runs";
  CloseHandle(left);
  Process app = Process::Start(next.Exe(), "", next.Path());
  ASSERT_TRUE(app.Valid());
  WindowQuery q;
  q.cls = "TMainForm";
  EXPECT_NE(WaitForWindowOf(app, q, kStartMs), nullptr) << WhyNoWindow(app, "Korvex.exe");
  app.Kill();
}

TEST_F(korvex_Main, SecondCopyIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  second_ = Process::Start(folder_.Exe(), "", folder_.Path());
  ASSERT_TRUE(second_.Valid());
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(second_.Pid(), box, kStartMs)) << "no box from the second copy";
  EXPECT_EQ(box.text, English("IDM_M1"));
  // A warning, as its title and its icon both say.
  EXPECT_EQ(box.title, English("IDM_TITLE_ALARM"));
  EXPECT_EQ(BoxIcon(box.hwnd), "warning");
  EXPECT_EQ(GetWindowLongA(box.hwnd, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
  ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
  DWORD code = 0xDEADBEEF;
  ASSERT_TRUE(second_.WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  // The first copy goes on as before.
  EXPECT_TRUE(app_.Running());
  EXPECT_TRUE(IsWindowVisible(main_));
  ASSERT_TRUE(Sync(main_));
}

TEST_F(korvex_Main, PowerButtonAsksAndEndsTheProgramLeavingTheHostBook) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  // Cancel keeps the program running.
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kPowerBtn));
  MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs));
  EXPECT_EQ(box.text, English("IDM_M123"));
  EXPECT_EQ(box.title, English("IDM_TITLE_INFO"));
  ASSERT_TRUE(PressMessageBoxButton(box, "Cancel"));
  ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  ASSERT_TRUE(Sync(main_));
  EXPECT_TRUE(app_.Running());
  HWND time = Ctl(mainids::kTimeLabel);
  std::string t = GetText(time);
  EXPECT_NE(WaitTextChange(time, t, 5000), t) << "the program stopped after Cancel";

  ASSERT_NO_FATAL_FAILURE(ExitThroughPowerButton());
  std::string after;
  ASSERT_TRUE(testsupport::ReadFile(Book(), after));
  EXPECT_EQ(after, kHostBook);
}

TEST_F(korvex_Main, HostBookDeclaredGb2312StartsAndStaysIntact) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain(kHostBookGb2312));
  ASSERT_NO_FATAL_FAILURE(LearnWallIndices());
  ASSERT_NO_FATAL_FAILURE(ExitThroughPowerButton());
  std::string after;
  ASSERT_TRUE(testsupport::ReadFile(Book(), after));
  EXPECT_EQ(after, kHostBookGb2312);
}

// A host book that cannot be used ends the start-up with the error box, and
// the program's end says it failed.
TEST_F(korvex_Main, UnusableHostBookEndsStartUp) {
  struct Case {
    const char* name;
    std::string book;   // empty: no file
  };
  const Case cases[] = {
      {"missing", ""},
      {"not XML", "this is no host book"},
      {"no DisconnectTime", "<?xml version=\"1.0\"?><HostBook AutoReconnect=\"1\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(Book().c_str());
    ASSERT_NO_FATAL_FAILURE(Start(c.book));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kStartMs)) << "no error box";
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(BoxIcon(box.hwnd), "error");
    EXPECT_FALSE(box.text.empty());
    WindowQuery q;
    q.cls = "TMainForm";
    q.pid = app_.Pid();
    EXPECT_TRUE(FindTopWindows(q).empty()) << "the main window is shown";
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    DWORD code = 0;
    ASSERT_TRUE(app_.WaitExit(kWaitMs, &code));
    EXPECT_NE(code, 0u) << "a start that failed ended as a normal run";
    if (!c.book.empty()) {
      std::string after;
      ASSERT_TRUE(testsupport::ReadFile(Book(), after));
      EXPECT_EQ(after, c.book);
    }
  }
}

TEST_F(korvex_Main, LaunchersStartTheirProgramsOrSayTheyAreMissing) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  struct Case {
    int button;
    const char* text;
  };
  for (const Case& c : {Case{mainids::kBrenvikBtn, "IDM_M84"}, Case{mainids::kKestrumBtn, "IDM_M85"}}) {
    ASSERT_NO_FATAL_FAILURE(ClickBtn(c.button));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << c.text;
    EXPECT_EQ(box.text, English(c.text));
    EXPECT_EQ(box.title, English("IDM_TITLE_ERROR"));
    EXPECT_EQ(BoxIcon(box.hwnd), "error") << c.text;
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
  }

  // With the file present, the program is started from the program folder.
  ASSERT_TRUE(CopyFileA((OwnFolder() + "uidemo.exe").c_str(), (folder_.Path() + "Brenvik.exe").c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kBrenvikBtn));
  WindowQuery q;
  q.title = "Ui Demo";
  HWND started = WaitForWindow(q, kStartMs);
  ASSERT_NE(started, nullptr) << "Brenvik.exe was not started";
  DWORD pid = ProcessOf(started);
  EXPECT_NE(pid, app_.Pid());
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (h) {
    TerminateProcess(h, 0);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
  }
}

}  // namespace

namespace {

TEST_F(korvex_Main, MenusOfTheWallAndTheLocalSettings) {
  ASSERT_NO_FATAL_FAILURE(StartAndFindMain());
  ASSERT_NO_FATAL_FAILURE(LearnWallIndices());
  HWND third = nullptr;
  for (const auto& e : index_) {
    if (e.second == 3) third = e.first;
  }
  ASSERT_NE(third, nullptr);
  // A right click on an idle window focuses it and opens the window menu.
  MouseClick(third, 30, 30, true);
  HWND menu = WaitForPopupMenu(app_.Pid(), kWaitMs);
  ASSERT_NE(menu, nullptr) << "no window menu";
  ClosePopupMenu(menu);
  ASSERT_TRUE(WaitForWindowGone(menu, kWaitMs));
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kSingleBtn));
  EXPECT_TRUE(WallIs(Layout(0, 3)));

  // The local settings button opens its menu; the event log item opens the
  // viewer modally.
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kLocalConfigBtn));
  menu = WaitForPopupMenu(app_.Pid(), kWaitMs);
  ASSERT_NE(menu, nullptr) << "no local settings menu";
  ASSERT_TRUE(ChoosePopupMenuItem(menu, 1));
  WindowQuery q;
  q.cls = "TLocalLogForm";
  q.pid = app_.Pid();
  HWND log = WaitForWindow(q, kWaitMs);
  ASSERT_NE(log, nullptr) << "the local log viewer did not open";
  EXPECT_FALSE(IsWindowEnabled(main_));
  ChildQuery close;
  close.cls = "Button";
  ClickAsync(FindChild(log, close));
  ASSERT_TRUE(WaitForWindowGone(log, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));

  // The map view opens once; a second click brings the same one forward.
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kMapConnectBtn));
  q.cls = "TFormMapView";
  HWND map = WaitForWindow(q, kWaitMs);
  ASSERT_NE(map, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickBtn(mainids::kMapConnectBtn));
  ASSERT_TRUE(Sync(main_));
  EXPECT_EQ(FindTopWindows(q).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(ExitThroughPowerButton());
}

}  // namespace
