// Window timers with the platform's semantics: an interval of 0 never fires,
// changing Interval or Enabled starts the interval anew, OnTimer runs on the
// GUI thread (also inside message boxes and modal forms, which keep pumping).
#pragma once
#include <string>

#include "ui/classes.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }   // milliseconds, 1000 at construction
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }          // true at construction
  void SetEnabled(bool e);
  // Starts the interval anew (setting an unchanged value does not).
  void Restart();
  // A held timer keeps its Enabled and Interval but takes no ticks until it
  // is released (then its interval starts anew): a clock with nothing to
  // move costs nothing meanwhile.
  bool Held() const { return held_; }
  void SetHeld(bool h);
  TNotifyEvent OnTimer;

  // A handler that can open a message box or a modal form sees further ticks
  // inside that box. With SkipNested, ticks that arrive while OnTimer runs are
  // dropped instead of entering it again.
  bool SkipNested = false;
  bool InHandler() const { return depth_ > 0; }
  // The design's name; a test driver asks for a named timer's state.
  std::string Name;

 private:
  friend void FireTimerTick(TTimer* t, UINT_PTR id);
  void Update();
  UINT_PTR id_;
  bool running_ = false;
  unsigned interval_ = 1000;
  bool enabled_ = true;
  bool held_ = false;
  int depth_ = 0;
};

// Guards a handler against entering itself again through a nested message
// loop (a message box inside a timer handler, for instance):
//   void TMainForm::TmReconnectTimer(TObject*) {
//     TReentryGuard guard(reconnectBusy_);
//     if (!guard) return;
//     ...
//   }
class TReentryGuard {
 public:
  explicit TReentryGuard(bool& busy) : busy_(busy), entered_(!busy) { if (entered_) busy_ = true; }
  ~TReentryGuard() { if (entered_) busy_ = false; }
  TReentryGuard(const TReentryGuard&) = delete;
  TReentryGuard& operator=(const TReentryGuard&) = delete;
  explicit operator bool() const { return entered_; }

 private:
  bool& busy_;
  bool entered_;
};

namespace ui {
void FireTimer(UINT_PTR id);
// The state of the GUI thread's timer of that name: 0 none, 1 stopped, 2 running.
int NamedTimerState(const std::string& name);
}  // namespace ui
