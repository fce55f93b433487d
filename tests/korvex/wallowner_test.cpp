// Two callers that want wall windows at the same time, against recorders
// whose logins take their time: each window has one connect at most, every
// progress box closes by itself, a Cancel ends only its own connect, the
// recorders are left with the sessions of the windows shown and no more, and
// the main window answers throughout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/Mainids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
constexpr int kLoginDelayMs = 6000;

// Who starts a connect in a case. Left out of the table: the e-map marker and
// the tour step connect through the same gate as the mailbox and the alarm,
// and a modal box of one caller keeps the operator's window menu from being
// used, so the dialog never comes second after a boxed connect.
enum class Caller { Dialog, Mailbox, Reconnect };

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
};

class korvex_WallOwner : public KorvexSession {
 protected:
  korvex_WallOwner() : KorvexSession("wallowner") {}

  void TearDown() override {
    StopWatch();
    for (Process& p : senders_)
      if (p.Running()) p.Kill();
    KorvexSession::TearDown();
  }

  // The slow recorder (every login answered late) and a quick one.
  void StartBoth(int autoReconnect) {
    if (!rec_.Start("--transport udp")) GTEST_SKIP() << "no simulated recorder";
    ASSERT_TRUE(rec2_.Start("--transport udp --bind 127.0.0.2 --session-base 100"));
    const std::vector<HostChannel> channels{{"Door", 0, 30, 20}, {"Yard", 0, 60, 40}};
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml(
        {{"Slow", "127.0.0.1", rec_.port(), 2, channels}, {"Quick", "127.0.0.2", rec2_.port(), 2, channels}},
        autoReconnect)));
    ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
    for (int k = 0; k < 4; ++k) ASSERT_NE(wall_[k] = WallWindow(k), nullptr) << k;
  }

  // From now until StopWatch, a message to the main window is timed.
  void StartWatch() {
    watching_ = true;
    watch_ = std::thread([this] {
      while (watching_) {
        DWORD_PTR r = 0;
        const DWORD t0 = GetTickCount();
        const LRESULT ok = SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
        const DWORD took = GetTickCount() - t0;
        slowest_ = std::max<DWORD>(slowest_, ok ? took : 10000);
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
    ASSERT_EQ(rec_.Control("kick session=" + Field(started, "session")), "ok");
    ASSERT_FALSE(rec_.Wait("rx proto=tcp cmd=0x11f4", 30000, mark).empty()) << "no reconnect";
    // A keep-alive that crossed the kick names a session the recorder has dropped.
    checkedFrom_ = rec_.Mark();
    EXPECT_EQ(HintOf(Ctl(mainids::kChannelBtn1)), "Window 1: " + English("ID_MAIN_RECONNECTING"));
  }

  void Begin(Caller c, int key, bool first) {
    const int mark = rec_.Mark(), mark2 = rec2_.Mark();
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
    }
    Recsim& r = first ? rec_ : rec2_;
    ASSERT_FALSE(r.Wait("rx proto=tcp cmd=0x11f4", kWaitMs, first ? mark : mark2).empty()) << "no login";
  }

  // Window k's menu item `index`, by a right click on it.
  void MenuOf(int k, int index) {
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kWaitMs));
    ASSERT_TRUE(Sync(main_));
    HWND menu = nullptr;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
      MouseClick(wall_[k], 30, 30, true);
      menu = WaitForPopupMenu(app_.Pid(), 5000);
    }
    ASSERT_NE(menu, nullptr) << "no menu of window " << k + 1;
    ASSERT_TRUE(ChoosePopupMenuItem(menu, index));
  }

  HWND wall_[4] = {};
  int checkedFrom_ = 0;  // the slow recorder's log is checked for violations from here
  std::vector<Process> senders_;
  std::thread watch_;
  std::atomic<bool> watching_{false};
  std::atomic<DWORD> slowest_{0};
};

class korvex_WallOwnerPairs : public korvex_WallOwner, public ::testing::WithParamInterface<PairCase> {};

TEST_P(korvex_WallOwnerPairs, OneConnectPerWindowAndEveryBoxClosesByItself) {
  const PairCase& pc = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartBoth(pc.first == Caller::Reconnect ? 1 : 0));
  if (IsSkipped()) return;
  if (pc.first != Caller::Reconnect) {
    ASSERT_EQ(rec_.Control("fault login.delay=" + std::to_string(kLoginDelayMs) + " always"), "ok");
  }
  ASSERT_NO_FATAL_FAILURE(Begin(pc.first, 1, true));
  // Timed while the first caller's login waits and the second's goes out;
  // a picture's start on the window thread is left out of it.
  StartWatch();
  ASSERT_NO_FATAL_FAILURE(Begin(pc.second, 2, false));
  StopWatch();
  EXPECT_LE(slowest_.load(), 200u) << "the main window took " << slowest_.load() << " ms to answer";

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
  EXPECT_TRUE(WaitUntil([&] { return Sessions(rec_) + Sessions(rec2_) == live; }, 30000))
      << Sessions(rec_) << " + " << Sessions(rec2_) << " sessions for " << live << " windows";
  EXPECT_TRUE(HoldsFor(1000, [&] { return Live() == live; })) << "a picture went";

  // Every window shown is disconnected through its menu: nothing stays open.
  for (int k = 0; k < 4; ++k) {
    if (!ShowsColourBars(wall_[k])) continue;
    ASSERT_NO_FATAL_FAILURE(MenuOf(k, 1));
    EXPECT_TRUE(WaitUntil([&] { return !ShowsColourBars(wall_[k]); }, kWaitMs)) << "window " << k + 1;
  }
  EXPECT_TRUE(WaitUntil([&] { return Sessions(rec_) + Sessions(rec2_) == 0; }, 30000))
      << Sessions(rec_) << " + " << Sessions(rec2_) << " sessions left";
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
  ASSERT_NO_FATAL_FAILURE(MenuOf(0, 1));
  EXPECT_TRUE(WaitUntil([&] { return HintOf(Ctl(mainids::kChannelBtn1)) == "Window 1"; }, kWaitMs))
      << HintOf(Ctl(mainids::kChannelBtn1));
  // The login under way may still be answered; none follows it.
  ASSERT_TRUE(WaitUntil([&] { return Sessions(rec_) == 0; }, 30000)) << Sessions(rec_) << " sessions";
  const int mark = rec_.Mark();
  EXPECT_TRUE(HoldsFor(7000, [&] { return rec_.Count("rx proto=tcp cmd=0x11f4 from=" + std::to_string(mark)) == 0; }))
      << "the reconnect went on";
  EXPECT_FALSE(ShowsColourBars(first_));
}

}  // namespace
