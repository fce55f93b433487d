// The camera tour against simulated recorders: the chosen channels shown one
// screenful after another, recorders without chosen channels skipped, the
// wrap to the first recorder, and the stop. The stay is 2 s in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/Mainids.h"
#include "client/Mapids.h"
#include "client/Tourids.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/files.h"

using namespace guidriver;
using korvextest::English;
using korvextest::HostChannel;
using korvextest::HostSpec;
using testsupport::ShowsColourBars;

namespace {

const char kParams[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"2\" num=\"4\">\r\n"
    "</Param>\r\n";

class korvex_TourLive : public korvextest::KorvexSession {
 protected:
  korvex_TourLive() : KorvexSession("tour") {}

  // The next message box of Korvex, as "title: text", pressed with `button`.
  std::string AnswerBoxWith(const char* button) {
    guidriver::MessageBoxInfo box;
    if (!WaitForMessageBox(app_.Pid(), box, testsupport::kRecsimWaitMs)) return "(no box)";
    EXPECT_TRUE(PressMessageBoxButton(box, button));
    EXPECT_TRUE(WaitForWindowGone(box.hwnd, testsupport::kRecsimWaitMs));
    return box.title + ": " + box.text;
  }

  std::string Hint() { return HintOf(Ctl(mainids::kCircleMonitorBtn)); }
  bool PasswordsAsked() { return !FindTopWindows(PasswordForm()).empty(); }
  WindowQuery PasswordForm() {
    WindowQuery q;
    q.cls = "TFmSetCircleMonitorPwd";
    q.pid = app_.Pid();
    return q;
  }

  // Gate's Door (on tour), Hall and Yard, whose alarm input 2 records Yard
  // for `yardSeconds`; screens of four with a stay of 60 s; the
  // administrator logged in, so that alarms come.
  void StartDoorHallYard(int yardSeconds) {
    const char params[] =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n"
        "</Param>\r\n";
    ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", params));
    ASSERT_NO_FATAL_FAILURE(StartKorvex(
        korvextest::HostBookXml({{"Gate",
                                  "127.0.0.1",
                                  rec_.port(),
                                  3,
                                  {{"Door", 1, 30, 20}, {"Hall", 0, 30, 20}, {"Yard", 0, yardSeconds, 20, 0b100}}}})));
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
    ASSERT_NE(rec_.Wait("reports on", testsupport::kRecsimWaitMs, mark), "") << "status reports not switched on";
  }

  // Waits for the streams of these channels to start at `rec`, after `from`;
  // returns the log position after the last of them.
  int Screenful(testsupport::Recsim& rec, const std::vector<int>& channels, int from) {
    int last = from;
    for (int c : channels) {
      const std::string line = rec.Wait("stream-start ch=" + std::to_string(c) + " ", testsupport::kRecsimWaitMs, from);
      EXPECT_FALSE(line.empty()) << "channel " << c << " not shown";
      if (line.empty()) continue;
      last = std::max(last, std::stoi(line.substr(0, line.find(' '))) + 1);
    }
    return last;
  }
};

TEST_F(korvex_TourLive, ScreenfulsRecorderAfterRecorderThenTheWrapAndTheStop) {
  if (!rec_.Start("--channels 16 --password 4321:1")) GTEST_SKIP() << "no simulated recorder";
  if (!rec2_.Start("--channels 4 --password 4321:1 --bind 127.0.0.2 --session-base 100"))
    GTEST_SKIP() << "no second simulated recorder";
  std::vector<HostChannel> sixteen;
  for (int c = 1; c <= 16; ++c) sixteen.push_back({"C" + std::to_string(c), 1, 30, 20});
  const std::vector<HostSpec> hosts = {
      {"Gate", "127.0.0.1", rec_.port(), 16, sixteen},
      {"Idle", "127.0.0.3", 5000, 2, {{"I1", 0, 30, 20}, {"I2", 0, 30, 20}}},
      {"Yard",
       "127.0.0.2",
       rec2_.port(),
       4,
       {{"Y1", 0, 30, 20}, {"Y2", 1, 30, 20}, {"Y3", 0, 30, 20}, {"Y4", 0, 30, 20}}},
  };
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml(hosts)));
  const int mark = rec_.Mark();
  const int mark2 = rec2_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 2, "4321"));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return HintOf(Ctl(mainids::kCircleMonitorBtn)) == English("ID_MAIN_CIRCLEMONITOR_BH1"); },
      testsupport::kRecsimWaitMs));
  // Four screenfuls of Gate, in order, then Yard's one chosen channel, then Gate again.
  int at = mark;
  for (int s = 0; s < 4; ++s) at = Screenful(rec_, {4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3}, at);
  const std::string yard = rec2_.Wait("stream-start ch=1 ", testsupport::kRecsimWaitMs, mark2);
  EXPECT_FALSE(yard.empty()) << "Yard's chosen channel not shown";
  EXPECT_EQ(rec2_.Count("stream-start ch=0 "), 0);
  EXPECT_EQ(rec2_.Count("stream-start ch=2 "), 0);
  at = Screenful(rec_, {0, 1, 2, 3}, at);
  // Every login used the password typed for its recorder, with the viewer's level.
  EXPECT_EQ(rec_.Count("login result=refused"), 0);
  EXPECT_EQ(rec2_.Count("login result=refused"), 0);

  // The button stops the tour: the hint goes back, no screenful follows.
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return HintOf(Ctl(mainids::kCircleMonitorBtn)) == English("ID_MAIN_CIRCLEMONITOR_BH"); },
      testsupport::kRecsimWaitMs));
  const int stopped = rec_.Mark();
  EXPECT_TRUE(testsupport::HoldsFor(4000, [&] { return rec_.Wait("stream-start", 0, stopped).empty(); }));
}

// Two windows in use: the tour button asks first. No leaves them; Yes closes
// them and starts nothing; the next press starts the tour.
TEST_F(korvex_TourLive, WindowsInUseAreClosedOnYesAndTheTourStartsWithTheNextPress) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml(
      {{"Gate", "127.0.0.1", rec_.port(), 4, {{"Door", 1, 30, 20}, {"Hall", 0}, {"Yard", 0}, {"Roof", 0}}}})));
  HWND first = WallWindow(0), third = WallWindow(2);
  ASSERT_NO_FATAL_FAILURE(ConnectLive(first, "Gate", "Door"));
  ASSERT_NO_FATAL_FAILURE(ConnectLive(third, "Gate", "Yard"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ShowsColourBars(first) && ShowsColourBars(third); }, 30000));
  const std::string question = English("IDM_TITLE_QUESTION") + ": " + English("IDM_M18");

  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  EXPECT_EQ(AnswerBoxWith("No"), question);
  EXPECT_TRUE(testsupport::HoldsFor(1500, [&] { return rec_.Count("close from=" + std::to_string(mark)) == 0; }));
  EXPECT_FALSE(PasswordsAsked());
  EXPECT_TRUE(ShowsColourBars(first) && ShowsColourBars(third));

  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  EXPECT_EQ(AnswerBoxWith("Yes"), question);
  EXPECT_NE(rec_.Wait("close ch=0", testsupport::kRecsimWaitMs, mark), "") << "Door's window not closed";
  EXPECT_NE(rec_.Wait("close ch=2", testsupport::kRecsimWaitMs, mark), "") << "Yard's window not closed";
  // No tour: no password dialog, no stream, the idle hint.
  mark = rec_.Mark();
  EXPECT_TRUE(testsupport::HoldsFor(2000, [&] { return !PasswordsAsked(); }));
  EXPECT_EQ(rec_.Count("stream-start from=" + std::to_string(mark)), 0);
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return !ShowsColourBars(first) && !ShowsColourBars(third); },
                                     testsupport::kRecsimWaitMs));

  // All windows idle now: the press starts the tour.
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  EXPECT_NE(rec_.Wait("stream-start ch=0 ", testsupport::kRecsimWaitMs, mark), "") << "the tour did not start";
}

// A refused login passes its channel over without a box and the tour goes
// on; a connection that breaks off during its login is a connection error:
// its box, then the tour stops with "IDM_M83" and shows nothing more.
TEST_F(korvex_TourLive, ARefusalIsPassedOverAndAConnectionErrorStopsTheTour) {
  if (!rec_.Start("--channels 8")) GTEST_SKIP() << "no simulated recorder";
  std::vector<HostChannel> eight;
  for (int c = 1; c <= 8; ++c) eight.push_back({"C" + std::to_string(c), 1, 30, 20});
  // A stay of 6 s leaves the fault for the third screenful time to be armed
  // once the second has come.
  const char params[] =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"6\" num=\"4\">\r\n"
      "</Param>\r\n";
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", params));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 8, eight}})));

  // The first screenful: one of its four logins is refused.
  ASSERT_EQ(rec_.Control("fault login.refuse"), "ok");
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  EXPECT_NE(rec_.Wait("login result=refused", testsupport::kRecsimWaitMs, mark), "");
  // The second screenful comes all the same, with no box on the way.
  const int second = Screenful(rec_, {4, 5, 6, 7}, mark);
  EXPECT_EQ(rec_.Count("login result=refused from=" + std::to_string(mark)), 1);
  EXPECT_EQ(rec_.Count("stream-start ch=0 from=" + std::to_string(mark)) +
                rec_.Count("stream-start ch=1 from=" + std::to_string(mark)) +
                rec_.Count("stream-start ch=2 from=" + std::to_string(mark)) +
                rec_.Count("stream-start ch=3 from=" + std::to_string(mark)),
            3);
  guidriver::MessageBoxInfo none;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), none, 0)) << "a box for the refusal: " << none.text;
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));

  // The third screenful: a login breaks off.
  ASSERT_EQ(rec_.Control("fault login.close-mid-reply"), "ok");
  EXPECT_EQ(AnswerBoxWith("OK"),
            English("IDM_TITLE_ERROR") + ": " + English("IDM_M66") + " Gate  " + English("IDM_M67"));
  EXPECT_EQ(AnswerBoxWith("OK"), English("IDM_TITLE_ALARM") + ": " + English("IDM_M83"));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); },
                                     testsupport::kRecsimWaitMs));
  EXPECT_GT(second, mark);
  const int stopped = rec_.Mark();
  EXPECT_TRUE(testsupport::HoldsFor(4000, [&] { return rec_.Wait("stream-start", 0, stopped).empty(); }));
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), none, 0)) << "another box: " << none.text;
}

// The tour stopped while its logins are still on their way: none of its
// windows goes live after the stop, and the recorder is left with no session.
TEST_F(korvex_TourLive, AStopMidConnectLeavesNoWindowLive) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_EQ(rec_.Control("fault login.delay=4000 always"), "ok");
  std::vector<HostChannel> four;
  for (int c = 1; c <= 4; ++c) four.push_back({"C" + std::to_string(c), 1, 30, 20});
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, four}})));
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_FALSE(rec_.Wait("rx proto=tcp cmd=0x11f4", testsupport::kRecsimWaitMs, mark).empty()) << "no tour login";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH1"); },
                                     testsupport::kRecsimWaitMs));
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); },
                                     testsupport::kRecsimWaitMs));
  // The late logins are answered; their streams are not opened, or closed at once.
  ASSERT_FALSE(rec_.Wait("login result=accepted", testsupport::kRecsimWaitMs, mark).empty());
  HWND wall[4];
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  for (int k = 0; k < 4; ++k) ASSERT_NE(wall[k] = WallWindow(k), nullptr) << k;
  EXPECT_TRUE(testsupport::HoldsFor(6000, [&] {
    return std::none_of(wall, wall + 4, [](HWND w) { return ShowsColourBars(w); });
  })) << "a window went live after the stop";
  EXPECT_TRUE(testsupport::WaitUntil([&] { return rec_.ControlList("sessions").empty(); }, testsupport::kRecsimWaitMs))
      << rec_.ControlList("sessions").size() << " sessions left";
}

// A pass over the book that shows nothing stops the tour with one "IDM_M83",
// after the box of the connection error that ended the step, if any: every
// chosen channel is asked once, and nothing more goes out after the stop.
struct PassCase {
  const char* name;
  bool closedPort;  // the book names a port nobody listens on
  std::vector<const char*> boxes;  // "title id: text id"
  int logins;  // logins the recorder sees, all refused
};

class korvex_TourPass : public korvex_TourLive, public ::testing::WithParamInterface<PassCase> {};

TEST_P(korvex_TourPass, APassWithoutAPictureStopsTheTourOnce) {
  const PassCase& c = GetParam();
  if (!rec_.Start("--channels 4 --password 4321:1")) GTEST_SKIP() << "no simulated recorder";
  // Bound and never listening: a connect to it is refused at once.
  SOCKET closed = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(closed, INVALID_SOCKET);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const int port = c.closedPort ? ntohs(a.sin_port) : rec_.port();
  std::vector<HostChannel> four;
  for (int k = 1; k <= 4; ++k) four.push_back({"C" + std::to_string(k), 1, 30, 20});
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml({{"Gate", "127.0.0.1", port, 4, four}})));
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  std::vector<std::string> want, got;
  for (const char* b : c.boxes) {
    const std::string ids(b);
    const size_t colon = ids.find(": ");
    std::string text = English(ids.substr(colon + 2).c_str());
    if (ids.substr(colon + 2) == "IDM_M66") text += " Gate  " + English("IDM_M67");
    want.push_back(English(ids.substr(0, colon).c_str()) + ": " + text);
    got.push_back(AnswerBoxWith("OK"));
  }
  EXPECT_EQ(got, want);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); },
                                     testsupport::kRecsimWaitMs));
  guidriver::MessageBoxInfo none;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), none, 3000)) << "another box: " << none.text;
  const std::string from = " from=" + std::to_string(mark);
  EXPECT_EQ(rec_.Count("rx proto=tcp cmd=0x11f4" + from), c.logins);
  EXPECT_EQ(rec_.Count("login result=refused" + from), c.logins);
  EXPECT_EQ(rec_.Count("stream-start" + from), 0);
  closesocket(closed);
}

const PassCase kPasses[] = {
    {"WrongTourPassword", false, {"IDM_TITLE_ALARM: IDM_M83"}, 4},
    {"ClosedPort", true, {"IDM_TITLE_ERROR: IDM_M66", "IDM_TITLE_ALARM: IDM_M83"}, 0},
};
INSTANTIATE_TEST_SUITE_P(Passes, korvex_TourPass, ::testing::ValuesIn(kPasses),
                         [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

// An alarm with linked recording suspends the running tour: its windows
// close, the alarm windows open and record, and the tour comes back, through
// its password dialog, only once the last of them has ended.
TEST_F(korvex_TourLive, AnAlarmSuspendsTheTourUntilItsLastRecordingHasEnded) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  const char params[] =
      "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n"
      "</Param>\r\n";
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", params));
  // Input 2 records Yard for 2 s, input 3 Roof for 8 s.
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml({{"Gate",
                                                               "127.0.0.1",
                                                               rec_.port(),
                                                               4,
                                                               {{"Door", 1, 30, 20},
                                                                {"Hall", 1, 30, 20},
                                                                {"Yard", 0, 2, 20, 0b100},
                                                                {"Roof", 0, 8, 20, 0b1000}}}})));
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on", testsupport::kRecsimWaitMs, mark), "") << "status reports not switched on";
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0, 1}, mark));

  mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  ASSERT_EQ(rec_.Control("report alarms mask=12"), "ok");
  // The tour's windows close; the alarm's open.
  EXPECT_NE(rec_.Wait("close ch=0", testsupport::kRecsimWaitMs, mark), "");
  EXPECT_NE(rec_.Wait("close ch=1", testsupport::kRecsimWaitMs, mark), "");
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::FilesIn(mpeg).size() == 2; }, 30000))
      << "no alarm recordings";
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));
  EXPECT_NE(rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs, mark), "");
  EXPECT_NE(rec_.Wait("stream-start ch=3 ", testsupport::kRecsimWaitMs, mark), "");

  // Yard's recording ends first: the tour stays suspended while Roof's runs.
  ASSERT_NE(rec_.Wait("close ch=2", testsupport::kRecsimWaitMs, mark), "") << "Yard's alarm window not closed";
  EXPECT_TRUE(testsupport::HoldsFor(2000, [&] { return !PasswordsAsked(); }))
      << "the tour came back while an alarm recording ran";
  EXPECT_EQ(rec_.Count("stream-start ch=0 from=" + std::to_string(mark)), 0);
  ASSERT_NE(rec_.Wait("close ch=3", 20000, mark), "") << "Roof's alarm window not closed";
  const int resumed = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  // It starts again at the first chosen channel of the recorder it showed.
  ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0, 1}, resumed));
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));
  EXPECT_EQ(testsupport::FilesIn(mpeg).size(), 2u);
}

// The reboot of the administered recorder ends the tour: its windows close
// and no screenful opens them again.
TEST_F(korvex_TourLive, TheRecordersRebootEndsTheTour) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(
      korvextest::HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Hall", 1, 30, 20}}}})));
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteResetBtn));
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0, 1}, mark));

  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kRemoteResetBtn));
  EXPECT_EQ(AnswerBoxWith("OK"), English("IDM_TITLE_INFO") + ": " + English("IDM_M11"));
  EXPECT_EQ(AnswerBoxWith("OK"), English("IDM_TITLE_INFO") + ": " + English("IDM_M129"));
  EXPECT_EQ(AnswerBoxWith("OK"), English("IDM_TITLE_INFO") + ": " + English("IDM_M69"));
  EXPECT_EQ(rec_.Count("reboot"), 1);
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); }, testsupport::kRecsimWaitMs))
      << Hint();
  // Two stays of 2 s go by without a screenful.
  mark = rec_.Mark();
  EXPECT_TRUE(testsupport::HoldsFor(5000, [&] { return rec_.Wait("stream-start", 0, mark).empty(); }))
      << "the tour opened windows after the reboot";
}

// While the tour waits for an alarm recording, the end of the last live
// window's stream ends the tour: when the recording's end brings the
// password dialog and the operator cancels it, the button offers a new tour.
TEST_F(korvex_TourLive, TheEndOfTheLastLiveStreamEndsASuspendedTour) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartDoorHallYard(60));
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0}, mark));

  mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  EXPECT_NE(rec_.Wait("close ch=0", testsupport::kRecsimWaitMs, mark), "");
  const std::string yard = rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs, mark);
  ASSERT_NE(yard, "") << "no alarm window";
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::FilesIn(mpeg).size() == 1; }, 30000))
      << "no alarm recording";
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));

  // The recorder breaks the alarm window's stream off.
  ASSERT_EQ(rec_.Control("kick session=" + testsupport::Field(yard, "session")), "ok");
  // A datagram stream is missed after 5 s.
  HWND passwords = WaitForWindow(PasswordForm(), 20000);
  ASSERT_NE(passwords, nullptr) << "the recording's end did not bring the tour back";
  ChildQuery cancel;
  cancel.id = tourids::kPasswordCancel;
  ClickAsync(FindChild(passwords, cancel));
  ASSERT_TRUE(WaitForWindowGone(passwords, testsupport::kRecsimWaitMs));
  // Then the end of the stream is told, as ever.
  EXPECT_NE(AnswerBoxWith("OK").find(" " + English("IDM_M16") + "\n"), std::string::npos);
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); }, testsupport::kRecsimWaitMs))
      << Hint();
}

// The tour shows Door; an alarm of input 2 records Yard for `seconds`.
class korvex_TourAlarm : public korvex_TourLive {
 protected:
  void TourOnDoor(int seconds) {
    if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
    ASSERT_NO_FATAL_FAILURE(StartDoorHallYard(seconds));
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
    ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
    ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0}, mark));
  }

  void CancelPasswords(int withinMs) {
    HWND passwords = WaitForWindow(PasswordForm(), withinMs);
    ASSERT_NE(passwords, nullptr) << "the tour did not come back";
    ChildQuery cancel;
    cancel.id = tourids::kPasswordCancel;
    ClickAsync(FindChild(passwords, cancel));
    ASSERT_TRUE(WaitForWindowGone(passwords, testsupport::kRecsimWaitMs));
  }
};

// The alarm recording's end brings the tour's password dialog; cancelled,
// the tour is over and its button offers a new one.
TEST_F(korvex_TourAlarm, ACancelledPasswordOfTheResumedTourLeavesNoTour) {
  ASSERT_NO_FATAL_FAILURE(TourOnDoor(2));
  if (IsSkipped()) return;
  const int mark = rec_.Mark();
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  ASSERT_NE(rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs, mark), "") << "no alarm window";
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));
  ASSERT_NO_FATAL_FAILURE(CancelPasswords(20000));
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); }, testsupport::kRecsimWaitMs))
      << Hint();
}

// An alarm window that cannot be opened records nothing, so nothing would
// end the suspension: the tour comes back at once.
TEST_F(korvex_TourAlarm, AFailedAlarmConnectBringsTheSuspendedTourBack) {
  ASSERT_NO_FATAL_FAILURE(TourOnDoor(60));
  if (IsSkipped()) return;
  const int mark = rec_.Mark();
  // Refused as a wrong password.
  ASSERT_EQ(rec_.Control("fault login.refuse=1"), "ok");
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  ASSERT_NE(rec_.Wait("login result=refused", testsupport::kRecsimWaitMs, mark), "");
  EXPECT_EQ(AnswerBoxWith("OK"), English("IDM_TITLE_ERROR") + ": " + English("IDM_M5"));
  HWND passwords = WaitForWindow(PasswordForm(), testsupport::kRecsimWaitMs);
  ASSERT_NE(passwords, nullptr) << "the tour stays suspended";
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_NO_FATAL_FAILURE(Screenful(rec_, {0}, mark));
  EXPECT_EQ(Hint(), English("ID_MAIN_CIRCLEMONITOR_BH1"));
}

// An alarm while the tour's connect waits for its login suspends the tour and
// gives that connect up: its late login opens no window, the alarm's does.
TEST_F(korvex_TourAlarm, AnAlarmGivesUpTheTourConnectInFlight) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(StartDoorHallYard(60));
  constexpr int kLoginDelayMs = 4000;
  ASSERT_EQ(rec_.Control("fault login.delay=" + std::to_string(kLoginDelayMs) + " always"), "ok");
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  ASSERT_FALSE(rec_.Wait("rx proto=tcp cmd=0x11f4", testsupport::kRecsimWaitMs, mark).empty()) << "no tour login";
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  // The tour's login went out first and is answered first. Its worker opens
  // the stream; the given-up result closes it again and shows nothing.
  ASSERT_NE(rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs + kLoginDelayMs, mark), "") << "no alarm window";
  auto tourStreams = [&] {
    int n = 0;
    for (const std::string& line : rec_.ControlList("sessions"))
      if (line.find(" ch=0") != std::string::npos) ++n;
    return n;
  };
  EXPECT_TRUE(testsupport::WaitUntil([&] { return tourStreams() == 0; }, testsupport::kRecsimWaitMs))
      << "the suspended tour's stream stays open";
  HWND wall[4];
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  for (int k = 0; k < 4; ++k) ASSERT_NE(wall[k] = WallWindow(k), nullptr) << k;
  auto live = [&] { return std::count_if(wall, wall + 4, [](HWND w) { return ShowsColourBars(w); }); };
  EXPECT_TRUE(testsupport::WaitUntil([&] { return live() == 1; }, testsupport::kRecsimWaitMs))
      << "the alarm's window shows no picture";
  EXPECT_TRUE(testsupport::HoldsFor(6000, [&] { return live() <= 1; })) << "the suspended tour's window went live";
}

// The recorder ends an alarm window's stream while the operator watches the
// same channel in another window: the alarm window is closed once, and the
// channel stays counted for the other.
TEST_F(korvex_TourAlarm, TheEndOfAnAlarmWindowsStreamClosesItOnce) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_NO_FATAL_FAILURE(
      StartKorvex(korvextest::HostBookXml({{"Gate",
                                            "127.0.0.1",
                                            rec_.port(),
                                            3,
                                            {{"Door", 0, 30, 20}, {"Hall", 0, 30, 20}, {"Yard", 0, 60, 20, 0b100}}}})));
  int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
  ASSERT_NE(rec_.Wait("reports on", testsupport::kRecsimWaitMs, mark), "") << "status reports not switched on";
  ASSERT_EQ(rec_.Control("report alarms mask=4"), "ok");
  const std::string yard = rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs, mark);
  ASSERT_NE(yard, "") << "no alarm window";
  const std::string mpeg = folder_.Path() + "Mpeg\\";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::FilesIn(mpeg).size() == 1; }, 30000))
      << "no alarm recording";
  const std::string book = folder_.Path() + "Korvex.xml";
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ConnectLive(WallWindow(1), "Gate", "Yard"));
  ASSERT_NE(rec_.Wait("stream-start ch=2 ", testsupport::kRecsimWaitMs, mark), "") << "no second window on Yard";
  ASSERT_TRUE(testsupport::WaitUntil([&] { return korvextest::MonitorStateInFile(book, "Yard") == "2"; },
                                     testsupport::kRecsimWaitMs))
      << korvextest::MonitorStateInFile(book, "Yard");
  ASSERT_EQ(rec_.Control("kick session=" + testsupport::Field(yard, "session")), "ok");
  // A datagram stream is missed after 5 s.
  guidriver::MessageBoxInfo box;
  ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, 20000)) << "the stream's end was not told";
  EXPECT_NE(box.text.find(" " + English("IDM_M16")), std::string::npos) << box.text;
  EXPECT_TRUE(PressMessageBoxButton(box, "OK"));
  // The book is written behind the window, a moment after the count changes.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return korvextest::MonitorStateInFile(book, "Yard") == "1"; },
                                     testsupport::kRecsimWaitMs))
      << korvextest::MonitorStateInFile(book, "Yard");
}

// The e-map view, open when the tour starts and when it stops, is opened
// afresh each time: a view showing a recorder's channels comes back at the
// top map.
TEST_F(korvex_TourLive, TheOpenEMapViewIsOpenedAfreshWhenTheTourStartsAndStops) {
  if (!rec_.Start("--channels 4")) GTEST_SKIP() << "no simulated recorder";
  ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kParams));
  ASSERT_NO_FATAL_FAILURE(StartKorvex(korvextest::HostBookXml(
      {{"Gate", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 30, 20}, {"Yard", 0, 30, 60}}}})));
  WindowQuery q;
  q.cls = "TFormMapView";
  q.pid = app_.Pid();
  auto part = [](HWND view, int id) {
    ChildQuery c;
    c.id = id;
    return FindChild(view, c);
  };
  // Gate's channel map in the view.
  auto showChannels = [&](HWND view) {
    HWND gate = part(view, mapids::kMarker);
    ASSERT_NE(gate, nullptr);
    PostMessageA(gate, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(gate, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(WaitForPostedTaken(view));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsShown(part(view, mapids::kViewReturn)); },
                                       testsupport::kRecsimWaitMs))
        << "Gate's channels not shown";
  };
  // The view that replaces `old`, at the top map.
  auto reopened = [&](HWND old) {
    EXPECT_TRUE(WaitForWindowGone(old, testsupport::kRecsimWaitMs)) << "the view was not closed";
    HWND view = nullptr;
    testsupport::WaitUntil(
        [&] {
          for (HWND h : FindTopWindows(q))
            if (h != old && IsWindowVisible(h)) view = h;
          return view != nullptr;
        },
        testsupport::kRecsimWaitMs);
    if (view) {
      EXPECT_TRUE(Sync(view));
      EXPECT_FALSE(IsShown(part(view, mapids::kViewReturn))) << "not the top map";
      EXPECT_NE(part(view, mapids::kMarker), nullptr) << "no recorder marker";
    }
    return view;
  };

  ClickButton(mainids::kMapConnectBtn);
  HWND view = WaitForForm("TFormMapView");
  ASSERT_NE(view, nullptr) << "the e-map view did not open";
  ASSERT_TRUE(Sync(view));
  ASSERT_NO_FATAL_FAILURE(showChannels(view));

  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  ASSERT_NO_FATAL_FAILURE(korvextest::EnterTourPasswords(app_.Pid(), 1, "1234"));
  EXPECT_NE(rec_.Wait("stream-start ch=0 ", testsupport::kRecsimWaitMs, mark), "") << "the tour did not start";
  view = reopened(view);
  ASSERT_NE(view, nullptr) << "no e-map view after the start";
  ASSERT_NO_FATAL_FAILURE(showChannels(view));

  ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Hint() == English("ID_MAIN_CIRCLEMONITOR_BH"); },
                                     testsupport::kRecsimWaitMs));
  view = reopened(view);
  EXPECT_NE(view, nullptr) << "no e-map view after the stop";
}

}  // namespace
