// The talk button: the administrator talks with the recorder and hears it,
// the focused live window goes quiet meanwhile, and every refusal or loss
// ends in its box. Korvex and the simulated recorder run as processes of
// their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/Mainids.h"
#include "outside/yarrow/yarrow.h"
#include "suite/messages.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;

class korvex_Talk : public KorvexSession {
 protected:
  korvex_Talk() : KorvexSession("talk") {}

  void StartAndLogIn(const std::string& args = "--channels 4") {
    if (!rec_.Start(args)) {
      GTEST_SKIP() << "no simulated recorder";
    }
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, {{"Door"}, {"Yard"}}}})));
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteTalkBtn));
    talk_ = Ctl(mainids::kRemoteTalkBtn);
    ASSERT_NE(talk_, nullptr);
    idleHint_ = HintOf(talk_);
  }

  // Wall window 1 live on "Door" through its menu and the connect dialog; its sound on.
  void ConnectFirstWindow() {
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    ASSERT_NO_FATAL_FAILURE(WindowMenu(0, "TMonitorConnect"));
    HWND dlg = WaitForForm("TMonitorConnect");
    ASSERT_NE(dlg, nullptr);
    ChildQuery ed;
    ed.cls = "Edit";
    TypeText(FindChild(dlg, ed), "1234");
    ChildQuery ok;
    ok.cls = "Button";
    ok.text = English("IDOK1");
    ClickAsync(FindChild(dlg, ok));
    ASSERT_TRUE(WaitForWindowGone(dlg, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Volume() == 0; }, kWaitMs)) << Volume();
  }

  int Volume() {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(first_, YARROW_WM_QUERY, kCmdVolumeNow, 0, SMTO_ABORTIFHUNG, 5000, &result)) return -2;
    return static_cast<int>(static_cast<LRESULT>(result));
  }

  // Presses the button to start; the talk session's number once the
  // recorder took its login and the client's sound arrives.
  int StartTalking() {
    const int mark = rec_.Mark();
    ClickButton(mainids::kRemoteTalkBtn);
    const std::string login = rec_.Wait("login type=3 result=accepted", kWaitMs, mark);
    if (login.empty()) return -1;
    const int session = std::stoi(Field(login, "session"));
    EXPECT_FALSE(rec_.Wait("talk-frame session=" + std::to_string(session), kWaitMs, mark).empty());
    EXPECT_TRUE(WaitUntil([&] { return HintOf(talk_) == English("IDS_TALK_S2"); }, kWaitMs)) << HintOf(talk_);
    return session;
  }

  // The talk session's connection closed by the client: its log line.
  std::string TalkEnded(int session, int from) {
    return rec_.Wait("stream-stop talk session=" + std::to_string(session), kWaitMs, from);
  }

  HWND talk_ = nullptr;
  std::string idleHint_;
};

// Talking mutes the focused window and names the stop on the button; the
// stop closes the talk session and gives the window its sound back.
TEST_F(korvex_Talk, TalkMutesTheFocusedWindowUntilItStops) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_NO_FATAL_FAILURE(ConnectFirstWindow());
  const int session = StartTalking();
  ASSERT_GT(session, 0);
  EXPECT_TRUE(WaitUntil([&] { return Volume() == -10000; }, kWaitMs)) << Volume();

  const int mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  EXPECT_FALSE(TalkEnded(session, mark).empty());
  EXPECT_TRUE(WaitUntil([&] { return HintOf(talk_) == English("IDS_TALK_S1"); }, kWaitMs)) << HintOf(talk_);
  EXPECT_TRUE(WaitUntil([&] { return Volume() == 0; }, kWaitMs)) << Volume();
}

// Every way the start can fail shows its box and leaves no talk behind: the
// button's next press starts a talk the recorder hears.
TEST_F(korvex_Talk, FailedStartsShowTheirBoxesAndLeaveNoTalk) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  struct Case {
    const char* fault;
    const char* textId;
  };
  const Case cases[] = {
      {"login.refuse type=3", "IDS_TALK_S3"},
      {"login.close-mid-reply type=3", "IDS_TALK_S4"},
      {"talk.silent", "IDM_M100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(rec_.Control(std::string("fault ") + c.fault), "ok");
    ClickButton(mainids::kRemoteTalkBtn);
    std::string title;
    EXPECT_EQ(AnswerBox(&title), English(c.textId));
    EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    EXPECT_EQ(HintOf(talk_), idleHint_);
  }
  ASSERT_EQ(rec_.Control("clear"), "ok");
  const int session = StartTalking();
  ASSERT_GT(session, 0);
  const int mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  EXPECT_FALSE(TalkEnded(session, mark).empty());

  // A recorder that is gone refuses the connection.
  rec_.Quit();
  ClickButton(mainids::kRemoteTalkBtn);
  std::string title;
  EXPECT_EQ(AnswerBox(&title), English("IDS_TALK_S4"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
}

// The talk's connect and login run beside the window: it answers while a
// slow recorder takes its time, and a logout meanwhile gives the talk up
// without a box; the next login's talk works.
TEST_F(korvex_Talk, ATalkLoginRunsBesideTheWindowAndALogoutGivesItUp) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_EQ(rec_.Control("fault login.delay=6000 type=3"), "ok");
  int mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  ASSERT_FALSE(rec_.Wait("fault login.delay=6000", kWaitMs, mark).empty());
  // A window thread that waited for the login would answer only after the
  // recorder's reply: the window answers again and again before it.
  const std::string replied = "login type=3 result=* from=" + std::to_string(mark);
  int answered = 0;
  DWORD took = 0;
  WaitUntil(
      [&] {
        if (rec_.Count(replied) != 0) return true;
        if (AnswersWhile(main_, [&] { return rec_.Count(replied) == 0; }, &took)) ++answered;
        return false;
      },
      kWaitMs);
  EXPECT_GE(answered, 2) << "the window answered " << answered << " times while the talk logged in (last look "
                         << took << " ms)";
  const std::string login = rec_.Wait("login type=3 result=accepted", kWaitMs, mark);
  ASSERT_FALSE(login.empty());
  EXPECT_TRUE(WaitUntil([&] { return HintOf(talk_) == English("IDS_TALK_S2"); }, kWaitMs)) << HintOf(talk_);
  mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  EXPECT_FALSE(TalkEnded(std::stoi(Field(login, "session")), mark).empty());

  ASSERT_EQ(rec_.Control("fault login.silent type=3"), "ok");
  mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  ASSERT_FALSE(rec_.Wait("fault login.silent", kWaitMs, mark).empty());
  ClickButton(mainids::kRemoteConnectBtn);
  EXPECT_TRUE(WaitUntil(
      [&] { return HintOf(Ctl(mainids::kRemoteConnectBtn)) == English("ID_MAIN_REMOTECONNECT_BH1"); }, kWaitMs));
  EXPECT_FALSE(IsEnabled(talk_));
  MessageBoxInfo box;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1500)) << box.text;
  EXPECT_EQ(HintOf(talk_), English("IDS_TALK_S1"));

  ASSERT_EQ(rec_.Control("clear"), "ok");
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteTalkBtn));
  const int session = StartTalking();
  ASSERT_GT(session, 0);
  mark = rec_.Mark();
  ClickButton(mainids::kRemoteTalkBtn);
  EXPECT_FALSE(TalkEnded(session, mark).empty());
}

// The recorder's sound stops: the talk ends with "IDM_M97". Notices that
// follow, and two in a row, give one box; an unknown reason an empty text.
TEST_F(korvex_Talk, NoticesStopTheTalkOnceWithOneBox) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  ASSERT_EQ(rec_.Control("fault talk.stop-after=40"), "ok");
  const int before = rec_.Mark();
  int session = StartTalking();
  ASSERT_GT(session, 0);
  EXPECT_FALSE(rec_.Wait("stream-stop session=" + std::to_string(session) + " talk", kWaitMs, before).empty())
      << "the recorder's sound did not stop";
  // The player plays what it holds, then waits 5 s for more before it calls
  // the sound ended (a read that finds part of a frame waits once more).
  constexpr int kSoundEndsMs = 2 * 5000;
  std::string title;
  EXPECT_EQ(AnswerBox(&title, kSoundEndsMs + kWaitMs), English("IDM_M97"));
  EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
  EXPECT_TRUE(WaitUntil([&] { return HintOf(talk_) == English("IDS_TALK_S1"); }, kWaitMs));
  MessageBoxInfo box;
  EXPECT_TRUE(HoldsFor(1500, [&] { return !WaitForMessageBox(app_.Pid(), box, 0); })) << box.text;

  struct Case {
    std::vector<WPARAM> notices;
    const char* textId;  // null: an empty text
  };
  const Case cases[] = {{{2, 3}, "IDM_M96"}, {{9}, nullptr}};
  for (const Case& c : cases) {
    session = StartTalking();
    ASSERT_GT(session, 0);
    const int mark = rec_.Mark();
    for (WPARAM n : c.notices) PostMessageA(main_, WM_TALK_NOTICE, n, 0);
    EXPECT_EQ(AnswerBox(&title), c.textId ? English(c.textId) : std::string());
    EXPECT_EQ(title, English("IDM_TITLE_ERROR"));
    EXPECT_FALSE(TalkEnded(session, mark).empty());
    EXPECT_TRUE(HoldsFor(1500, [&] { return !WaitForMessageBox(app_.Pid(), box, 0); })) << box.text;
    EXPECT_EQ(HintOf(talk_), English("IDS_TALK_S1"));
  }
}

// The administrator's logout ends the talk before the session.
TEST_F(korvex_Talk, LogoutStopsTheTalkFirst) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const int session = StartTalking();
  ASSERT_GT(session, 0);
  const int mark = rec_.Mark();
  ClickButton(mainids::kRemoteConnectBtn);
  ASSERT_FALSE(TalkEnded(session, mark).empty());
  // The recorder reads the two connections on threads of their own, so the
  // order of its log lines says nothing; the talk's connection had been
  // closed by the time the session's reports-off came.
  const std::string reportsOff = rec_.Wait("reports off", kWaitMs, mark);
  ASSERT_FALSE(reportsOff.empty());
  EXPECT_EQ(Field(reportsOff, "talks-open"), "0") << reportsOff;
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(talk_); }, kWaitMs));
  EXPECT_EQ(HintOf(talk_), English("IDS_TALK_S1"));
}

// The reboot of the recorder ends the administrator's session but not the
// talk: it goes on until the recorder itself ends it or the operator stops it.
TEST_F(korvex_Talk, TheRebootLeavesARunningTalkAlone) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  const int session = StartTalking();
  ASSERT_GT(session, 0);
  const int mark = rec_.Mark();
  ClickButton(mainids::kRemoteResetBtn);
  for (const char* text : {"IDM_M11", "IDM_M129", "IDM_M69"}) {
    std::string title;
    EXPECT_EQ(AnswerBox(&title), English(text));
    EXPECT_EQ(title, English("IDM_TITLE_INFO"));
  }
  ASSERT_NE(rec_.Wait("reboot", kWaitMs, mark), "");
  const int rebooted = rec_.Mark();
  EXPECT_TRUE(HoldsFor(2000, [&] { return rec_.Count("stream-stop talk session=" + std::to_string(session)) == 0; }))
      << "the talk was ended";
  EXPECT_NE(rec_.Wait("talk-frame session=" + std::to_string(session), kWaitMs, rebooted), "")
      << "the client's sound stopped";
  EXPECT_EQ(HintOf(talk_), English("IDS_TALK_S2"));
}

}  // namespace
