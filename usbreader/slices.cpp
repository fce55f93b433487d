#include "usbreader/slices.h"

namespace dorrak {
namespace {
constexpr std::chrono::milliseconds kOtherTurn(100);
}  // namespace

TSlices::TSlices(TControl* window, UINT message, std::function<bool()> slice)
    : window_(window), message_(message), slice_(std::move(slice)) {
  timer_ = new TTimer(window);
  timer_->SetEnabled(false);
  timer_->SetInterval(USER_TIMER_MINIMUM);
  timer_->OnTimer = [this](TObject*) {
    timer_->SetEnabled(false);
    Run();
  };
  // wParam: the run that asked for its next slice.
  window_->SetMessageHandler(message_, [this](TMessage& m) {
    if (static_cast<unsigned>(m.WParam) == generation_) Run();
    return true;
  });
}

void TSlices::Restart() {
  Stop();
  running_ = true;
  turn_ = std::chrono::steady_clock::now();
  Run();
}

void TSlices::Stop() {
  ++generation_;
  running_ = false;
  timer_->SetEnabled(false);
}

void TSlices::Run() {
  if (!running_) return;
  const unsigned run = generation_;
  const bool more = slice_();
  // A slice that restarted or stopped the work leaves it to that.
  if (run != generation_) return;
  running_ = more;
  if (running_) Continue();
}

// A posted message is taken before input, painting and timers, so work that
// only posted its next slice would keep them all waiting to its end. With
// input waiting the next slice comes by the timer, which is taken after all
// three; painting and other timers get that turn at least every kOtherTurn,
// so that each slice need not wait for a timer.
void TSlices::Continue() {
  const auto now = std::chrono::steady_clock::now();
  const DWORD waiting = HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT | QS_TIMER));
  const bool turn =
      (waiting & QS_INPUT) != 0 || ((waiting & (QS_PAINT | QS_TIMER)) != 0 && now - turn_ >= kOtherTurn);
  if (!turn && PostMessageA(window_->Handle(), message_, generation_, 0)) return;
  turn_ = now;
  timer_->SetEnabled(true);
}

}  // namespace dorrak
