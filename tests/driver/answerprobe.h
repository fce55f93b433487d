// Whether a window of the program under test answers a message in time.
//
// A look asks the program's window and, at the same moment, a window of the
// test's own that does nothing but answer. When the program is late and the
// idle window is late as well, the machine stalled both and the look says
// nothing of the program: it is void, and the caller looks again.
//
// The bound is in this machine's own time: when the program is late, a fixed
// piece of work is timed at once against its time when the probe was made,
// and the bound grows by that factor (up to kMostStretch). Work that takes the
// program's window thread 150 ms takes it 600 ms while the machine runs four
// times what it has cores for; a window thread held for seconds is late
// whatever the load.
#pragma once
#include <windows.h>

#include <atomic>
#include <thread>

namespace guidriver {

class AnswerProbe {
 public:
  AnswerProbe();
  ~AnswerProbe();
  AnswerProbe(const AnswerProbe&) = delete;
  AnswerProbe& operator=(const AnswerProbe&) = delete;

  enum class Look { kAnswered, kLate, kVoid };
  static constexpr DWORD kMostStretch = 8;
  // Asks `target` (WM_NULL) to answer within boundMs, stretched by the load.
  Look Ask(HWND target, DWORD boundMs);
  // Ask, with void looks taken again (each after a short pause) for up to
  // `retakeMs`: the first look that counted, or kVoid when none did.
  Look AskCounted(HWND target, DWORD boundMs, DWORD retakeMs = 5000);
  // AskCounted: true unless the program was late while the idle window was not.
  bool Answers(HWND target, DWORD boundMs, DWORD retakeMs = 5000);

  // The slowest answer of the program at a look that counted, in ms, and the
  // largest stretch of the bound a look took.
  DWORD Slowest() const { return slowest_; }
  double MostStretch() const { return mostStretch_; }
  // Looks that counted, and looks voided by the machine.
  int Counted() const { return counted_; }
  int Voided() const { return voided_; }
  // What the program took at the last look, in ms (the whole wait when it
  // gave no answer), and the bound that look allowed it.
  DWORD LastTook() const { return lastTook_; }
  DWORD LastAllowed() const { return lastAllowed_; }

 private:
  void Reference();
  // Microseconds `steps` steps of the fixed piece of work take now.
  static double WorkMicros(int steps);

  HWND idle_ = nullptr;  // owned by idleThread_
  DWORD idleThreadId_ = 0;
  std::thread idleThread_;
  std::thread asker_;  // asks idle_ when `go_` is set
  HANDLE go_ = nullptr, done_ = nullptr;
  std::atomic<bool> quit_{false};
  DWORD refBound_ = 0, refTook_ = 0;
  bool refAnswered_ = false;
  DWORD slowest_ = 0, lastTook_ = 0, lastAllowed_ = 0;
  double baseMicros_ = 0, mostStretch_ = 1;
  int counted_ = 0, voided_ = 0;
};

}  // namespace guidriver
