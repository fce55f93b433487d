// Bounded waits for tests: for a state to come, and for a state to last.
#pragma once
#include <functional>

namespace testsupport {

// How often both waits look.
constexpr int kPollMs = 10;

// How many times longer than asked a wait for a state may take: 1, or the
// whole number in KX_WAIT_FACTOR (the i686 lane sets it: everything there runs
// under emulation). Only waits for a state to come stretch; HoldsFor, which
// checks that something does not happen, keeps its time.
int WaitFactor();
// How many times more work than processors the machine has now: the load
// average of the last minute over the processor count, from 1 to 4. A bound
// is for a hang; a machine busy with other work takes longer for everything,
// and a bound that did not grow with it would fail a program that is merely
// waiting its turn.
double LoadFactor();
// timeoutMs times WaitFactor() and LoadFactor() at the moment of asking.
int Stretched(int timeoutMs);

// Polls cond until it holds or Stretched(timeoutMs) passed; true when it held.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs);
// True when cond held at every look for the whole of ms: the check that
// something does not happen within that time. Stops at the first look at
// which it does not hold. cond may do work of its own (pump messages).
bool HoldsFor(int ms, const std::function<bool()>& cond);

// The bound of a call that must end but has no time of its own to keep (a
// close, a seek that must give up): far above what it takes on any machine,
// so passing it means the call hung. A test that checks a call does not wait
// for something gives that something a longer time than this bound.
constexpr int kHangBoundMs = 30000;
// Runs fn on the calling thread; true when it returned within
// Stretched(kHangBoundMs).
bool EndsWithinHangBound(const std::function<void()>& fn);

}  // namespace testsupport
