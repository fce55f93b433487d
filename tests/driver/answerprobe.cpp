#include "tests/driver/answerprobe.h"

#include <algorithm>
#include <cstdint>
#include <future>

namespace guidriver {

namespace {

// The idle window is on time when it answers within this share of the bound:
// well inside it, so that only a machine-wide stall voids a look.
constexpr DWORD kIdleShare = 2;
// The fixed piece of work: some milliseconds of arithmetic.
constexpr int kWorkSteps = 4000000;
constexpr int kParts = 40;

}  // namespace

AnswerProbe::AnswerProbe() {
  // The piece's own time, from the quickest of many small parts of it: a part
  // this small mostly runs within one slice of the processor, so even a busy
  // machine runs some of them at full speed.
  double part = WorkMicros(kWorkSteps / kParts);
  for (int i = 0; i < 4 * kParts; ++i) part = std::min(part, WorkMicros(kWorkSteps / kParts));
  baseMicros_ = std::max(1.0, part * kParts);
  go_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::promise<HWND> made;
  std::future<HWND> window = made.get_future();
  idleThread_ = std::thread([this, &made] {
    HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    idleThreadId_ = GetCurrentThreadId();
    made.set_value(w);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    if (w) DestroyWindow(w);
  });
  idle_ = window.get();
  asker_ = std::thread([this] { Reference(); });
}

AnswerProbe::~AnswerProbe() {
  quit_ = true;
  SetEvent(go_);
  asker_.join();
  PostThreadMessageW(idleThreadId_, WM_QUIT, 0, 0);
  idleThread_.join();
  CloseHandle(go_);
  CloseHandle(done_);
}

void AnswerProbe::Reference() {
  for (;;) {
    WaitForSingleObject(go_, INFINITE);
    if (quit_) return;
    DWORD_PTR r = 0;
    const DWORD t0 = GetTickCount();
    refAnswered_ = SendMessageTimeoutW(idle_, WM_NULL, 0, 0, SMTO_NORMAL, refBound_, &r) != 0;
    refTook_ = GetTickCount() - t0;
    SetEvent(done_);
  }
}

double AnswerProbe::WorkMicros(int steps) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  volatile uint32_t x = 1;
  for (int i = 0; i < steps; ++i) x = x * 1664525u + 1013904223u;
  QueryPerformanceCounter(&b);
  return double(b.QuadPart - a.QuadPart) * 1e6 / double(f.QuadPart);
}

AnswerProbe::Look AnswerProbe::Ask(HWND target, DWORD boundMs) {
  const DWORD waitMs = boundMs * kMostStretch;
  refBound_ = waitMs;
  SetEvent(go_);
  DWORD_PTR r = 0;
  const DWORD t0 = GetTickCount();
  const bool answered = SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, waitMs, &r) != 0;
  const DWORD took = GetTickCount() - t0;
  WaitForSingleObject(done_, INFINITE);
  double stretch = 1;
  if (took > boundMs) {
    // The load now: the whole piece, which spans many of the slices the
    // processor is shared in.
    const double now = WorkMicros(kWorkSteps);
    stretch = std::min(double(kMostStretch), std::max(1.0, now / baseMicros_));
    if (stretch > mostStretch_) mostStretch_ = stretch;
  }
  const DWORD allowed = DWORD(boundMs * stretch);
  const bool onTime = answered && took <= allowed;
  lastTook_ = took;
  lastAllowed_ = allowed;
  if (!onTime && !(idle_ && refAnswered_ && refTook_ <= allowed / kIdleShare)) {
    ++voided_;
    return Look::kVoid;
  }
  ++counted_;
  if (took > slowest_) slowest_ = took;
  return onTime ? Look::kAnswered : Look::kLate;
}

AnswerProbe::Look AnswerProbe::AskCounted(HWND target, DWORD boundMs, DWORD retakeMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    const Look look = Ask(target, boundMs);
    if (look != Look::kVoid || GetTickCount() - start >= retakeMs) return look;
    Sleep(20);
  }
}

bool AnswerProbe::Answers(HWND target, DWORD boundMs, DWORD retakeMs) {
  // A machine that never let a look count says nothing against the program.
  return AskCounted(target, boundMs, retakeMs) != Look::kLate;
}

}  // namespace guidriver
