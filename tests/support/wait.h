// Bounded waits for tests: for a state to come, and for a state to last.
#pragma once
#include <functional>

namespace testsupport {

// How often both waits look.
constexpr int kPollMs = 10;

// Polls cond until it holds or timeoutMs passed; true when it held.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs);
// True when cond held at every look for the whole of ms: the check that
// something does not happen within that time. Stops at the first look at
// which it does not hold. cond may do work of its own (pump messages).
bool HoldsFor(int ms, const std::function<bool()>& cond);

}  // namespace testsupport
