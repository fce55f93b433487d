#include "tests/support/wait.h"

#include <chrono>
#include <thread>

namespace testsupport {

namespace {
using Clock = std::chrono::steady_clock;
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (cond()) return true;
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

}  // namespace testsupport
