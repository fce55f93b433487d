/*
 * Runs each TTimer as a window timer on the application's window and finds the object again by its
 * id when a tick arrives. Changes of state go through Update, which stops and restarts the window
 * timer; ticks go through FireTimer to FireTimerTick, which counts how deeply OnTimer is nested.
 */
#include "ui/timer.h"

#include <map>

#include "ui/application.h"

namespace {
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}
// Ids count up and aren't handed back, so a late tick of a freed timer doesn't reach a newer one.
UINT_PTR NextTimerId() {
  static UINT_PTR next = 1;
  return next++;
}
}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), id_(NextTimerId()) {
  Timers()[id_] = this;
  Update();
}

TTimer::~TTimer() {
  if (running_) KillTimer(Application->Handle(), id_);
  Timers().erase(id_);
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Update();
}

void TTimer::Restart() { Update(); }

void TTimer::SetHeld(bool h) {
  if (h == held_) return;
  held_ = h;
  Update();
}

void TTimer::Update() {
  HWND h = Application->Handle();
  if (running_) KillTimer(h, id_);
  running_ = false;
  if (enabled_ && interval_ != 0 && !held_) running_ = SetTimer(h, id_, interval_, nullptr) != 0;
}

void FireTimerTick(TTimer* t, UINT_PTR id) {
  if (t->SkipNested && t->depth_ > 0) return;
  ++t->depth_;
  auto leave = [t, id] {
    // The handler may have freed its own timer.
    auto it = Timers().find(id);
    // Looked up by id before t is touched, because t may dangle by now.
    if (it != Timers().end() && it->second == t) --t->depth_;
  };
  try {
    if (t->OnTimer) t->OnTimer(t);
  } catch (...) {
    leave();
    throw;
  }
  leave();
}

namespace ui {
void FireTimer(UINT_PTR id) {
  auto it = Timers().find(id);
  if (it == Timers().end()) {
    KillTimer(Application->Handle(), id);
    return;
  }
  TTimer* t = it->second;
  // A tick already queued when the timer was stopped is dropped.
  if (!t->Enabled() || t->Interval() == 0 || t->Held()) return;
  FireTimerTick(t, id);
}

int NamedTimerState(const std::string& name) {
  for (const auto& entry : Timers()) {
    const TTimer* t = entry.second;
    // A held timer still reports 2 here.
    if (t->Name == name) return t->Enabled() && t->Interval() != 0 ? 2 : 1;
  }
  return 0;
}
}  // namespace ui
