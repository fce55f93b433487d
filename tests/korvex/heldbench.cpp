// The held-window benchmark (not a test; scripts/bench-held.sh runs it):
// Korvex logged in as administrator of the simulated recorder; the operator
// opens and closes the system configuration, the recording configuration and
// the network backup, and plays a recording from the search list. A thread
// asks Korvex's main window a message (WM_NULL) every few milliseconds
// throughout; per action the figure is the longest the window took to answer,
// from the operator's click until the dialog shows the recorder's values (or
// is gone) and a short while after. A window of the benchmark's own, asked
// the same way, tells what the machine itself held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/Downids.h"
#include "client/Mainids.h"
#include "client/Recconfigids.h"
#include "client/Sysconfigids.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tools/bench/figure.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
using benchmark::Bound;
using benchmark::Figure;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetMs = 200;
// The asker's pace: a hold is measured to within this.
constexpr int kEveryMs = 10;
// After the action is done, the window is watched this much longer, for the
// work an action leaves behind it.
constexpr int kTailMs = 600;

LRESULT CALLBACK IdleProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Asks a window WM_NULL every kEveryMs on a thread of its own and keeps the
// longest answer since the last Begin.
class Watch {
 public:
  explicit Watch(HWND target) : target_(target), thread_([this] { Run(); }) {}
  ~Watch() {
    quit_ = true;
    thread_.join();
  }
  void Begin() { longest_ = 0; }
  double Longest() const { return longest_; }

 private:
  void Run() {
    while (!quit_) {
      const auto t0 = Clock::now();
      DWORD_PTR r = 0;
      SendMessageTimeoutA(target_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (ms > longest_) longest_ = ms;
      Sleep(kEveryMs);
    }
  }
  HWND target_;
  std::atomic<bool> quit_{false};
  std::atomic<double> longest_{0};
  std::thread thread_;
};

// A window of the benchmark's own on a thread that does nothing else.
class IdleWindow {
 public:
  IdleWindow() {
    HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = IdleProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "KxHeldBenchIdle";
      RegisterClassA(&wc);
      hwnd_ = CreateWindowA("KxHeldBenchIdle", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
      threadId_ = GetCurrentThreadId();
      SetEvent(made);
      MSG m;
      while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
      DestroyWindow(hwnd_);
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
  }
  ~IdleWindow() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
  std::thread thread_;
};

class HeldBench : public KorvexSession {
 protected:
  HeldBench() : KorvexSession("heldbench") {}

  // Runs `action` (which returns once what the operator asked for shows),
  // watches kTailMs more, and prints the longest hold of the main window
  // beside the idle window's.
  void Measure(const std::string& what, const std::function<bool()>& action) {
    main_watch_->Begin();
    idle_watch_->Begin();
    const bool done = action();
    const auto end = Clock::now() + std::chrono::milliseconds(kTailMs);
    while (Clock::now() < end) Sleep(kEveryMs);
    const double held = done ? main_watch_->Longest() : -1;
    Figure((what + ": main window held").c_str(), held, "ms", Bound::kUnder, kTargetMs, 0);
    std::printf("    (the benchmark's own idle window: %.0f ms)\n", idle_watch_->Longest());
    std::fflush(stdout);
    EXPECT_TRUE(done) << what;
  }

  HWND Child(HWND parent, int id) {
    ChildQuery q;
    q.id = id;
    return FindChild(parent, q);
  }
  HWND Child(HWND parent, const char* cls, const std::string& text) {
    ChildQuery q;
    q.cls = cls;
    q.text = text;
    return FindChild(parent, q);
  }
  bool Close(HWND dlg, int returnId) {
    HWND b = Child(dlg, returnId);
    if (!b) return false;
    ClickAsync(b);
    return WaitForWindowGone(dlg, kRecsimWaitMs);
  }

  std::unique_ptr<Watch> main_watch_, idle_watch_;
  IdleWindow idle_;
};

TEST_F(HeldBench, DialogsOpenAndClose) {
  if (!rec_.Start("--transport tcp --channels 4 --recordings 2 --recording-seconds 30 --password admin:3"))
    GTEST_SKIP() << "no simulated recorder";
  std::vector<HostChannel> channels;
  for (const char* n : {"Door", "Yard", "Hall", "Roof"}) channels.push_back({n, 0, 30, 20});
  ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBookXml({{"Gate", "127.0.0.1", rec_.port(), 4, channels}})));
  ASSERT_NO_FATAL_FAILURE(FindFirstWallWindow());
  ASSERT_FALSE(rec_.Wait("recordings count=8", 60000).empty());
  ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("admin", mainids::kRemoteConfigBtn));
  main_watch_ = std::make_unique<Watch>(main_);
  idle_watch_ = std::make_unique<Watch>(idle_.Handle());
  std::printf("Korvex's main window, per action (asked every %d ms):\n", kEveryMs);

  for (int round = 1; round <= 2; ++round) {
    std::printf("  round %d\n", round);
    HWND dlg = nullptr;
    Measure("system configuration opens", [&] {
      dlg = ChooseAdminItem(0, "TSystemConfig");
      return dlg && WaitUntil([&] { return !GetText(Child(dlg, sysconfigids::kSystemId)).empty(); }, kRecsimWaitMs);
    });
    if (dlg) Measure("system configuration closes", [&] { return Close(dlg, sysconfigids::kReturn); });

    dlg = nullptr;
    Measure("recording configuration opens", [&] {
      dlg = ChooseAdminItem(1, "TRecorderConfig");
      return dlg && WaitUntil([&] { return IsEnabled(Child(dlg, recconfigids::kPages)); }, kRecsimWaitMs) &&
             Sync(dlg);
    });
    if (dlg) Measure("recording configuration closes", [&] { return Close(dlg, recconfigids::kReturn); });

    dlg = nullptr;
    Measure("network backup opens", [&] {
      HWND btn = Ctl(mainids::kNetBackupBtn);
      if (!btn || !WaitUntil([&] { return IsEnabled(btn); }, kRecsimWaitMs)) return false;
      RECT r;
      GetClientRect(btn, &r);
      MouseClick(btn, r.right / 2, r.bottom / 2);
      dlg = WaitForForm("TFormDown");
      return dlg && Sync(dlg);
    });
    if (dlg) Measure("network backup closes", [&] { return Close(dlg, downids::kExit); });
  }

  // A search for channel 1, then its first row played: both dialogs close.
  if (!WaitUntil([&] { return IsWindowEnabled(main_) != FALSE; }, kRecsimWaitMs)) FAIL() << "main window disabled";
  ASSERT_NO_FATAL_FAILURE(WindowMenu(2, "TSearchCondition"));
  HWND cond = WaitForForm("TSearchCondition");
  ASSERT_NE(cond, nullptr);
  ASSERT_TRUE(Click(Child(cond, "Button", "Door")));
  ClickAsync(Child(cond, "Button", English("IDOK")));
  HWND list = WaitForForm("TSearchResponse");
  ASSERT_NE(list, nullptr);
  ChildQuery lq;
  lq.cls = "SysListView32";
  HWND lv = FindChild(list, lq);
  ASSERT_NE(lv, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return ListViewCount(lv) == 2; }, kRecsimWaitMs));
  HWND play = Child(list, "Button", English("ID_SEARCHRES_BC"));
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(SelectListViewRow(lv, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(play); }, 5000));
  Measure("play from the search list", [&] {
    ClickAsync(play);
    return WaitForWindowGone(list, kRecsimWaitMs) && WaitForWindowGone(cond, kRecsimWaitMs) &&
           !rec_.Wait("file-request mode=playback result=accepted", kRecsimWaitMs).empty();
  });
  main_watch_.reset();
  idle_watch_.reset();
  EXPECT_EQ(benchmark::Missed(), 0) << "figures missed their targets";
}

}  // namespace
