/*
 * Polls conditions against deadlines on the steady clock, so setting the system time cannot move a
 * bound. WaitUntil and EndsWithinHangBound pass their bound through Stretched, while HoldsFor uses
 * its milliseconds as given. Everything runs on the calling thread, so a cond or fn that never
 * returns is not cut off.
 */
#include "tests/support/wait.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tools/bench/figure.h"

namespace testsupport {

namespace {
using Clock = std::chrono::steady_clock;
}

int WaitFactor() {
  static const int factor = [] {
    const char* v = std::getenv("KX_WAIT_FACTOR");
    const long n = v ? std::strtol(v, nullptr, 10) : 1;
    // Text without a leading number parses as 0 and so gives 1, as do negatives and 101.
    return n >= 1 && n <= 100 ? int(n) : 1;
  }();
  return factor;
}

double LoadFactor() {
  // "?" when the load cannot be read: no stretch.
  const double load = std::strtod(benchmark::Load().c_str(), nullptr);
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  const double factor = load / cores;
  return factor < 1 ? 1 : factor > 4 ? 4 : factor;
}

int Stretched(int timeoutMs) {
  const double ms = static_cast<double>(timeoutMs) * WaitFactor() * LoadFactor();
  // Capped before the cast, because converting a double beyond int's range is undefined.
  return ms > INT_MAX ? INT_MAX : int(ms);
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(Stretched(timeoutMs));
  for (;;) {
    if (cond()) return true;
    // One last look, for a state that came after the look above.
    if (Clock::now() >= deadline) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool HoldsFor(int ms, const std::function<bool()>& cond) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (!cond()) return false;
    if (Clock::now() >= deadline) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool EndsWithinHangBound(const std::function<void()>& fn) {
  const auto start = Clock::now();
  fn();
  return Clock::now() - start < std::chrono::milliseconds(Stretched(kHangBoundMs));
}

}  // namespace testsupport
