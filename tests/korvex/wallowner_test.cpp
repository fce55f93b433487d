// Two callers that want wall windows at the same time, against recorders
// whose logins take their time: each window has one connect at most, every
// progress box closes by itself, a Cancel ends only its own connect, the
// recorders are left with the sessions of the windows shown and no more, and
// the main window answers throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/Mainids.h"
#include "client/Mapids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/files.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
constexpr int kLoginDelayMs = 6000;

// Who starts a connect in a case. A modal box of one caller (dialog, e-map,
// mailbox) keeps the operator's window menu and the e-map view from being
// used, so the dialog and the e-map come second only after a connect without
// a box (a reconnect). The alarm and the tour come first: what comes second
// is a mailbox, whose sender does not wait for the operator.
enum class Caller { Dialog, Mailbox, Reconnect, Map, Alarm, Tour };

struct PairCase {
  const char* name;
  Caller first, second;
  bool cancelFirst;  // the operator cancels the first caller's box once the second's window is live
  int liveAfter;     // windows live at the end
};

const PairCase kPairs[] = {
    {"MailboxThenMailbox", Caller::Mailbox, Caller::Mailbox, false, 2},
    {"DialogThenMailbox", Caller::Dialog, Caller::Mailbox, false, 2},
    {"DialogCancelledBesideAMailbox", Caller::Dialog, Caller::Mailbox, true, 1},
    {"ReconnectThenDialog", Caller::Reconnect, Caller::Dialog, false, 1},
    {"ReconnectThenMailbox", Caller::Reconnect, Caller::Mailbox, false, 2},
    {"MapThenMailbox", Caller::Map, Caller::Mailbox, false, 2},
    {"MapCancelledBesideAMailbox", Caller::Map, Caller::Mailbox, true, 1},
    {"ReconnectThenMap", Caller::Reconnect, Caller::Map, false, 2},
    {"AlarmThenMailbox", Caller::Alarm, Caller::Mailbox, false, 2},
    {"TourThenMailbox", Caller::Tour, Caller::Mailbox, false, 2},
};

// The tour shows the slow recorder's first channel on the nine-window wall,
// and stays on it.
const char kTourParams[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"300\" num=\"9\">\r\n"
    "</Param>\r\n";

class korvex_WallOwner : public KorvexSession {
 protected:
  korvex_WallOwner() : KorvexSession("wallowner") {}

  void TearDown() override {
    StopWatch();
    for (Process& p : senders_)
      if (p.Running()) p.Kill();
    KorvexSession::TearDown();
  }

  // The slow recorder (every login answered late) and a quick one. The slow
  // one's first channel is the tour's, and its alarm input 0 opens it for 60 s.
  void StartBoth(int autoReconnect) {
    if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
    ASSERT_TRUE(rec2_.Start("--transport udp --bind 127.0.0.2 --session-base 100"));
    ASSERT_NO_FATAL_FAILURE(StartKorvex(
        HostBookXml({{"Slow", "127.0.0.1", rec_.port(), 2, {{"Door", 1, 60, 20, 0b1}, {"Yard", 0, 60, 100}}, 40},
                     {"Quick", "127.0.0.2", rec2_.port(), 2, {{"Door", 0, 30, 20}, {"Yard", 0, 60, 100}}, 140}},
                    autoReconnect)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    for (int k = 0; k < 4; ++k) ASSERT_NE(wall_[k] = WallWindow(k), nullptr) << k;
  }

  // What a case's callers need before the slow recorder slows down: the
  // administrator's session for the alarm, the e-map view for its markers.
  void Prepare(const PairCase& pc) {
    const auto uses = [&](Caller c) { return pc.first == c || pc.second == c; };
    if (uses(Caller::Tour)) {
      ASSERT_TRUE(testsupport::WriteFile(folder_.Path() + "CircleMonitorParam.xml", kTourParams));
    }
    if (uses(Caller::Alarm)) {
      const int mark = rec_.Mark();
      ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
      ASSERT_NE(rec_.Wait("reports on", kWaitMs, mark), "") << "status reports not switched on";
    }
    if (uses(Caller::Map)) {
      ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kMapConnectBtn));
      map_ = WaitForForm("TFormMapView");
      ASSERT_NE(map_, nullptr);
      ASSERT_TRUE(Sync(map_));
    }
    baseSessions_ = Sessions(rec_);
  }

  HWND MapPart(int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(map_, q);
  }

  // Item `index` of an e-map marker's menu, opened by a real right click.
  void MarkerMenu(int marker, int index, const std::function<bool()>& done) {
    ASSERT_TRUE(Sync(map_));
    HWND m = MapPart(mapids::kMarker + marker);
    ASSERT_NE(m, nullptr) << "no marker " << marker;
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { RealClick(m, 6, 6, true); }, index, done, true, 3, 8000))
        << "marker " << marker << " gave no item " << index;
  }

  // The e-map view shows the channels of host `host`.
  void MapExpand(int host) {
    ASSERT_NO_FATAL_FAILURE(MarkerMenu(host, 0, [&] { return IsShown(MapPart(mapids::kViewReturn)); }));
  }

  // The operator connects the first channel of the host the e-map shows:
  // its marker's Connect, the password typed.
  void MapConnect() {
    WindowQuery q;
    q.cls = "TMapMonitorForm";
    q.pid = app_.Pid();
    ASSERT_NO_FATAL_FAILURE(MarkerMenu(0, 0, [&] { return !FindTopWindows(q).empty(); }));
    HWND prompt = FindTopWindows(q).front();
    ASSERT_TRUE(Sync(prompt));
    ChildQuery pq;
    pq.id = mapids::kPromptPassword;
    TypeText(FindChild(prompt, pq), "1234");
    pq.id = mapids::kPromptOk;
    ClickAsync(FindChild(prompt, pq));
    ASSERT_TRUE(WaitForWindowGone(prompt, kWaitMs));
  }

  // The main window must answer while a login waits: a window thread held
  // by one answers only after the slow recorder's reply. From now until
  // StopWatch the main window is asked again and again; a look counts when
  // its answer came before the slow recorder had replied to a login since
  // waitFrom_. (How fast it answers is a benchmark's measure, not a test's.)
  void StartWatch() {
    watching_ = true;
    whileWaiting_ = counted_ = slowest_ = 0;
    const std::string replied = "login result=* from=" + std::to_string(waitFrom_);
    watch_ = std::thread([this, replied] {
      while (watching_) {
        DWORD took = 0;
        if (AnswersWhile(main_, [&] { return rec_.Count(replied) == 0; }, &took)) ++whileWaiting_;
        ++counted_;
        if (int(took) > slowest_) slowest_ = int(took);
        Sleep(20);
      }
    });
  }
  void StopWatch() {
    watching_ = false;
    if (watch_.joinable()) watch_.join();
  }

  std::vector<HWND> Boxes() {
    WindowQuery q;
    q.cls = "TConnectProgress";
    q.pid = app_.Pid();
    std::vector<HWND> shown;
    for (HWND h : FindTopWindows(q))
      if (IsWindowVisible(h)) shown.push_back(h);
    return shown;
  }

  int Sessions(Recsim& r) { return static_cast<int>(r.ControlList("sessions").size()); }
  // Both recorders' sessions, one per line, each with its recorder's log
  // lines about it, to say which were left and how they came.
  std::string SessionLines() {
    std::string text;
    for (Recsim* r : {&rec_, &rec2_}) {
      for (const std::string& line : r->ControlList("sessions")) {
        text += "\n  " + line;
        const std::string id = "session=" + Field(line, "session");
        for (const std::string& l : r->ControlList("log"))
          if ((" " + l + " ").find(" " + id + " ") != std::string::npos) text += "\n    " + l;
      }
    }
    return text;
  }
  int Live() {
    int n = 0;
    for (HWND w : wall_) n += ShowsColourBars(w) ? 1 : 0;
    return n;
  }

  // A mailbox open of channel 0 of `r`; its sender waits for the answer.
  void MailboxOpen(int key, Recsim& r) {
    senders_.push_back(Process::Start(OwnFolder() + "kxmailbox.exe",
                                      "monitor open --key " + std::to_string(key) + " --channel 0 --host " +
                                          (&r == &rec_ ? std::string("127.0.0.1") : std::string("127.0.0.2")) +
                                          " --port " + std::to_string(r.port()) + " --password 1234"));
    ASSERT_TRUE(senders_.back().Valid());
  }

  // Window 1 live on the slow recorder, then its stream drops and its
  // reconnects' logins hang: it waits to reconnect, a reconnect under way.
  void WindowOneReconnecting() {
    int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(ConnectLive(first_, "Slow", "Door"));
    const std::string started = rec_.Wait("stream-start", kWaitMs, mark);
    ASSERT_NE(started, "");
    ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "no picture in window 1";
    ASSERT_EQ(rec_.Control("fault login.delay=" + std::to_string(kLoginDelayMs) + " always"), "ok");
    mark = rec_.Mark();
    waitFrom_ = mark;
    ASSERT_EQ(rec_.Control("kick session=" + Field(started, "session")), "ok");
    ASSERT_FALSE(rec_.Wait("rx proto=tcp cmd=0x11f4", 30000, mark).empty()) << "no reconnect";
    // A keep-alive that crossed the kick names a session the recorder has dropped.
    checkedFrom_ = rec_.Mark();
    EXPECT_EQ(HintOf(Ctl(mainids::kChannelBtn1)), "Window 1: " + English("ID_MAIN_RECONNECTING"));
  }

  void Begin(Caller c, int key, bool first) {
    const int mark = rec_.Mark(), mark2 = rec2_.Mark();
    if (first) waitFrom_ = mark;
    switch (c) {
      case Caller::Reconnect:
        ASSERT_NO_FATAL_FAILURE(WindowOneReconnecting());
        return;
      case Caller::Dialog:
        // The operator picks window 1; first, on the slow recorder; second, on the quick one.
        ASSERT_NO_FATAL_FAILURE(ConnectLive(first_, first ? "Slow" : "Quick", "Door"));
        break;
      case Caller::Mailbox:
        ASSERT_NO_FATAL_FAILURE(MailboxOpen(key, first ? rec_ : rec2_));
        break;
      case Caller::Map:
        ASSERT_NO_FATAL_FAILURE(MapConnect());
        break;
      case Caller::Alarm:
        // The administrator's recorder reports its input 0.
        ASSERT_EQ(rec_.Control("report alarms mask=1"), "ok");
        break;
      case Caller::Tour:
        ASSERT_NO_FATAL_FAILURE(ClickButton(mainids::kCircleMonitorBtn));
        ASSERT_NO_FATAL_FAILURE(EnterTourPasswords(app_.Pid(), 1, "1234"));
        break;
    }
    Recsim& r = first ? rec_ : rec2_;
    ASSERT_FALSE(r.Wait("rx proto=tcp cmd=0x11f4", kWaitMs, first ? mark : mark2).empty()) << "no login";
  }

  // Window k's menu item `index`, by a right click on it.
  // Chooses item `index` of window k's menu, until `done` (a menu that closed
  // without its choice on a loaded machine is opened again).
  void MenuOf(int k, int index, const std::function<bool()>& done) {
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    ASSERT_TRUE(Sync(main_));
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { MouseClick(wall_[k], 30, 30, true); }, index, done, true, 3, 8000))
        << "item " << index << " of window " << k + 1 << "'s menu did nothing";
  }

  HWND wall_[4] = {};
  HWND map_ = nullptr;
  int baseSessions_ = 0;  // the slow recorder's sessions that no window holds (the administrator's)
  int checkedFrom_ = 0;  // the slow recorder's log is checked for violations from here
  int waitFrom_ = 0;     // the first caller's login waits from here in the slow recorder's log
  std::vector<Process> senders_;
  std::thread watch_;
  std::atomic<bool> watching_{false};
  // Looks answered while the first caller's login waited, all looks, the slowest look.
  std::atomic<int> whileWaiting_{0}, counted_{0}, slowest_{0};
};

class korvex_WallOwnerPairs : public korvex_WallOwner, public ::testing::WithParamInterface<PairCase> {};

TEST_P(korvex_WallOwnerPairs, OneConnectPerWindowAndEveryBoxClosesByItself) {
  const PairCase& pc = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartBoth(pc.first == Caller::Reconnect ? 1 : 0));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(Prepare(pc));
  if (pc.first != Caller::Reconnect) {
    ASSERT_EQ(rec_.Control("fault login.delay=" + std::to_string(kLoginDelayMs) + " always"), "ok");
  }
  if (pc.first == Caller::Map) {
    ASSERT_NO_FATAL_FAILURE(MapExpand(0));
  }
  ASSERT_NO_FATAL_FAILURE(Begin(pc.first, 1, true));
  // The e-map's level of channels is built before the time is taken.
  if (pc.second == Caller::Map) {
    ASSERT_NO_FATAL_FAILURE(MapExpand(1));
  }
  // Timed while the first caller's login waits and the second's goes out;
  // a picture's start on the window thread is left out of it.
  StartWatch();
  ASSERT_NO_FATAL_FAILURE(Begin(pc.second, 2, false));
  StopWatch();
  EXPECT_GE(whileWaiting_.load(), 1) << "the main window answered none of " << counted_.load()
                                     << " looks while the first login waited (slowest " << slowest_.load() << " ms)";

  // The second caller's window is the next one free: its picture comes
  // while the first's connect goes on.
  const int second = pc.second == Caller::Dialog ? 0 : 1;
  EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(wall_[second]); }, 30000))
      << "no picture in window " << second + 1;
  if (pc.cancelFirst) {
    ASSERT_TRUE(WaitUntil([&] { return Boxes().size() == 1; }, kWaitMs)) << "the first box is not alone";
    ChildQuery bq;
    bq.cls = "Button";
    HWND box = Boxes().front();
    ClickAsync(FindChild(box, bq));
    ASSERT_TRUE(WaitForWindowGone(box, kWaitMs));
  }
  if (pc.first == Caller::Reconnect) {
    // The window the reconnect holds is left alone, or handed to the operator.
    ASSERT_EQ(rec_.Control("clear"), "ok");
  }
  EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, 30000)) << Boxes().size() << " boxes stay";
  for (Process& p : senders_) EXPECT_TRUE(p.WaitExit(kWaitMs)) << "a mailbox sender is still waiting";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs)) << "the main window stays disabled";
  if (pc.first == Caller::Reconnect && pc.second == Caller::Dialog) {
    // The operator's connect ended the reconnect: no login reaches the old
    // recorder after it, beyond the one already under way.
    const int mark = rec_.Mark();
    EXPECT_TRUE(HoldsFor(7000, [&] { return rec_.Count("rx proto=tcp cmd=0x11f4 from=" + std::to_string(mark)) == 0; }))
        << "a reconnect went on";
    EXPECT_EQ(HintOf(Ctl(mainids::kChannelBtn1)), "Window 1");
  }
  if (pc.first == Caller::Reconnect && pc.second == Caller::Mailbox) {
    // The reconnect's window comes back by itself, beside the mailbox's.
    EXPECT_TRUE(WaitUntil([&] { return ShowsColourBars(first_); }, 30000)) << "window 1 did not come back";
  }
  const int live = pc.liveAfter;
  EXPECT_TRUE(WaitUntil([&] { return Live() == live; }, 30000)) << Live() << " windows live";
  EXPECT_TRUE(WaitUntil([&] { return Sessions(rec_) + Sessions(rec2_) == baseSessions_ + live; }, 30000))
      << Sessions(rec_) << " + " << Sessions(rec2_) << " sessions for " << live << " windows";
  EXPECT_TRUE(HoldsFor(1000, [&] { return Live() == live; })) << "a picture went";
  if (pc.first == Caller::Tour) {
    ClickButton(mainids::kCircleMonitorBtn);
    EXPECT_TRUE(WaitUntil(
        [&] { return HintOf(Ctl(mainids::kCircleMonitorBtn)) == English("ID_MAIN_CIRCLEMONITOR_BH"); }, kWaitMs))
        << "the tour goes on";
  }

  // Every window shown is disconnected through its menu: nothing stays open.
  // Which ones is read once, while the wall holds still: a window's picture
  // may be repainted under the look when a window beside it goes idle.
  bool shown[4] = {};
  EXPECT_TRUE(WaitUntil(
      [&] {
        int n = 0;
        for (int k = 0; k < 4; ++k) n += (shown[k] = ShowsColourBars(wall_[k])) ? 1 : 0;
        return n == live;
      },
      kWaitMs));
  for (int k = 0; k < 4; ++k) {
    if (!shown[k]) continue;
    const int before = Sessions(rec_) + Sessions(rec2_);
    ASSERT_NO_FATAL_FAILURE(MenuOf(k, 1, [&] { return Sessions(rec_) + Sessions(rec2_) < before; }));
    EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(wall_[k]); }, kWaitMs)) << "window " << k + 1;
  }
  EXPECT_TRUE(WaitUntil([&] { return Sessions(rec_) + Sessions(rec2_) == baseSessions_; }, 30000))
      << Sessions(rec_) << " + " << Sessions(rec2_) << " sessions left:" << SessionLines();
  MessageBoxInfo msg;
  EXPECT_FALSE(WaitForMessageBox(app_.Pid(), msg, 300)) << msg.text;
  EXPECT_EQ(rec_.Count("violation from=" + std::to_string(checkedFrom_)), 0) << rec_.Wait("violation", 0, checkedFrom_);
  EXPECT_EQ(rec2_.Count("violation"), 0) << rec2_.Wait("violation", 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, korvex_WallOwnerPairs, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// A window waiting to reconnect says so on its button, and its menu's
// Disconnect stops the reconnect: no login goes out after it.
TEST_F(korvex_WallOwner, DisconnectStopsAPendingReconnect) {
  ASSERT_NO_FATAL_FAILURE(StartBoth(1));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(WindowOneReconnecting());
  ASSERT_NO_FATAL_FAILURE(MenuOf(0, 1, [&] { return HintOf(Ctl(mainids::kChannelBtn1)) == "Window 1"; }))
      << HintOf(Ctl(mainids::kChannelBtn1));
  // The login under way may still be answered; none follows it.
  ASSERT_TRUE(WaitUntil([&] { return Sessions(rec_) == 0; }, 30000)) << Sessions(rec_) << " sessions";
  const int mark = rec_.Mark();
  EXPECT_TRUE(HoldsFor(7000, [&] { return rec_.Count("rx proto=tcp cmd=0x11f4 from=" + std::to_string(mark)) == 0; }))
      << "the reconnect went on";
  EXPECT_FALSE(ShowsColourBars(first_));
}

}  // namespace

namespace {

// A stream open the recorder never answers ends in "IDM_M68" whoever asked;
// once it is answered the operator has the program back.
class korvex_WallOwnerSilentOpen : public korvex_WallOwner, public ::testing::WithParamInterface<Caller> {};

TEST_P(korvex_WallOwnerSilentOpen, TheStreamErrorGivesTheProgramBack) {
  const Caller caller = GetParam();
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(StartBoth(0));
  if (IsSkipped()) return;
  const PairCase pc{"", caller, caller, false, 0};
  ASSERT_NO_FATAL_FAILURE(Prepare(pc));
  ASSERT_EQ(rec_.Control("fault open.silent always"), "ok");
  if (caller == Caller::Map) {
    ASSERT_NO_FATAL_FAILURE(MapExpand(0));
  }
  ASSERT_NO_FATAL_FAILURE(Begin(caller, 1, true));
  EXPECT_EQ(AnswerBox(), English("IDM_M68"));
  EXPECT_TRUE(WaitUntil([&] { return Boxes().empty(); }, kWaitMs)) << "the progress box stays";
  for (Process& p : senders_) EXPECT_TRUE(p.WaitExit(kWaitMs)) << "a mailbox sender is still waiting";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs)) << "the main window stays disabled";
  if (map_) {
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(map_) != FALSE; }, kWaitMs)) << "the e-map view stays disabled";
  }
  EXPECT_TRUE(WaitUntil([&] { return Sessions(rec_) == baseSessions_; }, 30000)) << Sessions(rec_) << " sessions";
}

INSTANTIATE_TEST_SUITE_P(Callers, korvex_WallOwnerSilentOpen,
                         ::testing::Values(Caller::Dialog, Caller::Mailbox, Caller::Map, Caller::Alarm),
                         [](const ::testing::TestParamInfo<Caller>& i) {
                           return std::string(i.param == Caller::Dialog    ? "Dialog"
                                              : i.param == Caller::Mailbox ? "Mailbox"
                                              : i.param == Caller::Map     ? "Map"
                                                                           : "Alarm");
                         });

}  // namespace
