#include "client/Sessionwork.h"

namespace {

// The latest attempt of each slot (the nine windows, the administrator, the talk).
uint32_t g_attempt[kTalkAttemptSlot + 1] = {};

bool ValidSlot(int slot) { return slot >= 0 && slot <= kTalkAttemptSlot; }

}  // namespace

uint32_t NewAttempt(int slot) {
  if (!ValidSlot(slot)) return 0;
  // 0 is never an attempt's number.
  if (++g_attempt[slot] == 0) ++g_attempt[slot];
  return g_attempt[slot];
}

void AbandonAttempt(int slot) { NewAttempt(slot); }

bool AttemptCurrent(int slot, uint32_t attempt) { return ValidSlot(slot) && attempt != 0 && g_attempt[slot] == attempt; }

void PostSessionResult(HWND to, std::unique_ptr<TSessionResult> result) {
  TSessionResult* raw = result.release();
  if (!to || !PostMessage(to, WM_SESSION_RESULT, 0, reinterpret_cast<LPARAM>(raw))) delete raw;
}
