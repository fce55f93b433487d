/*
 * Drives TTimer through a real message loop on the test's own thread and counts the ticks its
 * handler receives. Handlers run from inside Pump, so the plain int counters need no lock, and a
 * tick can arrive only while some loop is pumping. The fixture initialises Application before a
 * test makes its timers. The cases cover rate, the states that silence a timer, what restarts its
 * interval, reentry from nested loops, and a timer destroyed by its handler or its owner.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/wait.h"
#include "ui/application.h"
#include "ui/timer.h"

namespace {

// Runs the message loop for about ms milliseconds.
void Pump(int ms) {
  DWORD start = GetTickCount();
  // The unsigned subtraction stays right when GetTickCount wraps to zero between the two readings.
  while (static_cast<int>(GetTickCount() - start) < ms) {
    Application->ProcessMessages();
    // With no handles to wait for, this sleeps up to 5 ms or until a message arrives; without it
    // the loop would spin a whole core.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { Application->Initialize(); }
};

// Global because a TIMERPROC has no context argument to carry a counter; the test that uses it
// must set it to 0 first.
int g_reference_ticks = 0;
void CALLBACK CountReferenceTick(HWND, UINT, UINT_PTR, DWORD) { ++g_reference_ticks; }

// The system's own 50 ms timer on the same thread is the measure: a late
// pump (a busy machine) costs it ticks just as it costs the TTimer, while a
// wrong interval sets the two apart.
TEST_F(TimerTest, FiresAtItsInterval) {
  TTimer t(nullptr);
  int ticks = 0;
  t.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &t);
    ++ticks;
  };
  g_reference_ticks = 0;
  t.SetInterval(50);
  const UINT_PTR reference = SetTimer(nullptr, 0, 50, CountReferenceTick);
  ASSERT_NE(reference, 0u);
  testsupport::WaitUntil([&] { Pump(20); return g_reference_ticks >= 20; }, testsupport::kHangBoundMs);
  // Stopped ahead of the assertion, because a failed ASSERT returns from the test and would leave
  // the system timer running.
  KillTimer(nullptr, reference);
  ASSERT_GE(g_reference_ticks, 20) << "the system's timer did not run";
  // With 20 reference ticks, 18 to 22 pass. An interval of 60 ms would give about 16 in the same
  // second and fail.
  EXPECT_GE(ticks, g_reference_ticks - 2);
  EXPECT_LE(ticks, g_reference_ticks + 2);
}

TEST_F(TimerTest, ZeroIntervalOrDisabledNeverFires) {
  int ticks = 0;
  TTimer zero(nullptr);
  zero.OnTimer = [&](TObject*) { ++ticks; };
  zero.SetInterval(0);
  TTimer off(nullptr);
  off.OnTimer = [&](TObject*) { ++ticks; };
  off.SetInterval(20);
  off.SetEnabled(false);
  Pump(300);
  EXPECT_EQ(ticks, 0);
  // A new interval alone wakes the timer, with no SetEnabled call. The other timer is still
  // disabled, so these ticks come from this one.
  zero.SetInterval(20);
  Pump(200);
  EXPECT_GT(ticks, 0);
}

TEST_F(TimerTest, AHeldTimerKeepsItsStateButTakesNoTicksUntilReleased) {
  int ticks = 0;
  TTimer t(nullptr);
  t.Name = "held";
  t.OnTimer = [&](TObject*) { ++ticks; };
  t.SetInterval(20);
  t.SetHeld(true);
  Pump(300);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(t.Enabled());
  EXPECT_EQ(ui::NamedTimerState("held"), 2) << "held is not stopped";
  // Enabling again while held still takes no tick.
  t.SetEnabled(false);
  t.SetEnabled(true);
  Pump(200);
  EXPECT_EQ(ticks, 0);
  t.SetHeld(false);
  testsupport::WaitUntil([&] { Pump(20); return ticks > 0; }, 5000);
  EXPECT_GT(ticks, 0);
}

// The check comes about 750 ms after the start. An interval left alone ends at 600 and gives one
// tick, while one begun anew at 400 ends near 1000 and gives none. Setting a value that is already
// in force must therefore not restart the wait.
TEST_F(TimerTest, ChangingIntervalOrEnabledStartsAnew) {
  struct Case {
    const char* what;
    std::function<void(TTimer&)> change;
    int ticksAfterChange;   // within 350 ms of a change made 400 ms into a 600 ms interval
  } cases[] = {
      {"new interval", [](TTimer& t) { t.SetInterval(601); }, 0},
      {"off and on", [](TTimer& t) { t.SetEnabled(false); t.SetEnabled(true); }, 0},
      {"restart", [](TTimer& t) { t.Restart(); }, 0},
      {"same interval", [](TTimer& t) { t.SetInterval(600); }, 1},
      {"same enabled", [](TTimer& t) { t.SetEnabled(true); }, 1},
  };
  for (const Case& c : cases) {
    TTimer t(nullptr);
    int ticks = 0;
    t.OnTimer = [&](TObject*) { ++ticks; };
    t.SetInterval(600);
    Pump(400);
    ASSERT_EQ(ticks, 0) << c.what;
    c.change(t);
    Pump(350);
    EXPECT_EQ(ticks, c.ticksAfterChange) << c.what;
  }
}

TEST_F(TimerTest, NestedLoopsReenterUnlessSkipped) {
  for (bool skip : {false, true}) {
    TTimer t(nullptr);
    t.SkipNested = skip;
    int depth = 0, maxDepth = 0, calls = 0;
    t.OnTimer = [&](TObject*) {
      ++calls;
      maxDepth = std::max(maxDepth, ++depth);
      // Only the first call pumps, so the depth can reach 2 but not 3, and the later calls return
      // at once.
      if (calls == 1) Pump(200);   // as a message box would
      --depth;
    };
    t.SetInterval(20);
    Pump(300);
    t.SetEnabled(false);
    EXPECT_EQ(maxDepth, skip ? 1 : 2) << "skip " << skip;
    EXPECT_FALSE(t.InHandler());
  }
}

TEST_F(TimerTest, ReentryGuardLetsOneIn) {
  bool busy = false;
  int entered = 0;
  std::function<void(int)> handler = [&](int level) {
    TReentryGuard guard(busy);
    if (!guard) return;
    ++entered;
    if (level < 3) handler(level + 1);
  };
  handler(0);
  EXPECT_EQ(entered, 1);
  EXPECT_FALSE(busy);
  handler(0);
  EXPECT_EQ(entered, 2);
}

TEST_F(TimerTest, HandlerMayFreeItsTimer) {
  auto* t = new TTimer(nullptr);
  int ticks = 0;
  // The count comes before the free, so the handler touches none of its captures once the timer
  // that holds it is gone.
  t->OnTimer = [&](TObject*) {
    ++ticks;
    FreeAndNil(t);
  };
  t->SetInterval(10);
  Pump(200);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(t, nullptr);
}

TEST_F(TimerTest, OwnerFreesItsTimers) {
  int ticks = 0;
  {
    TComponent owner(nullptr);
    auto* t = new TTimer(&owner);
    t->OnTimer = [&](TObject*) { ++ticks; };
    t->SetInterval(10);
    EXPECT_EQ(owner.ComponentCount(), 1);
  }
  // Pumping after the owner is gone gives a leftover timer the chance to tick and be caught.
  Pump(100);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
