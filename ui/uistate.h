// What the layer tells a test driver in another process about a program's
// state, so that the driver waits for a state instead of guessing: every form
// answers the registered message kUiStateMessage, wParam naming the question.
#pragma once
#include <cstdint>

#include "ui/win.h"

namespace ui {

constexpr char kUiStateMessage[] = "KxUiState";

// The questions (wParam).
enum UiQuestion : WPARAM {
  kAskState = 0,        // the answer: kUiAnswers and the state bits below
  kAskModalForm = 1,    // the innermost form in ShowModal (its window), 0: none
  kAskActiveForm = 2,   // the thread's active window, 0: none
  kMark = 3,            // posted with a number in lParam: kept as the last mark
  kAskMark = 4,         // the last mark taken
  kAskTimer = 5,        // lParam a global atom naming a timer: 0 none, 1 stopped, 2 running
  // lParam an item's position in the innermost popup menu being tracked: a
  // global atom (the asker deletes it) naming "<e|d><c|u>:<caption>", enabled
  // or disabled, checked or not; 0 when no popup is tracked or no such item.
  // Another process cannot read a menu's texts on every platform.
  kAskPopupItem = 6,
  // Mouse or key input still waiting in the thread's queue (1) or none (0):
  // posted messages are taken before input, so a posted mark cannot tell.
  kAskInputWaiting = 7,
  // Popup menus whose tracking ended, and those of them that ended with a
  // choice: both are counted when the menu has closed, before its choice
  // runs. A driver tells by them a choice its keys made from one they missed.
  kAskPopupsEnded = 8,
  kAskPopupsChosen = 9,
  // lParam a tree view of this thread: TreeDigest of every item it holds, as
  // the control itself tells them. A tree of tens of thousands of items is
  // read in one question instead of several round trips an item.
  kAskTreeDigest = 10,
  // lParam a shown form of this thread: measures its layout as it shows now
  // (ui/layoutcheck.h) and answers the number of faults found, which
  // kAskLayoutFault then names.
  kAskLayoutFaults = 11,
  // lParam the position of a fault of the last kAskLayoutFaults: a global
  // atom (the asker deletes it) naming it; 0 past the last.
  kAskLayoutFault = 12,
  // lParam a shown form of this thread: paints now whatever of it and its
  // controls waits to be painted and puts it on the screen, so that a
  // picture taken after the answer shows the form whole; answers 1.
  kAskPaintNow = 13,
};

// What kAskTreeDigest answers: from kTreeDigestStart, TreeDigestItem of each
// item, depth first (level 0 for a root).
constexpr uint32_t kTreeDigestStart = 2166136261u;
inline uint32_t TreeDigestItem(uint32_t digest, int level, int image, bool bold, const char* text) {
  auto add = [&digest](unsigned char byte) { digest = (digest ^ byte) * 16777619u; };
  add(static_cast<unsigned char>(level));
  for (int i = 0; i < 4; ++i) add(static_cast<unsigned char>(static_cast<uint32_t>(image) >> (8 * i)));
  add(bold ? 1 : 0);
  for (const char* c = text; *c; ++c) add(static_cast<unsigned char>(*c));
  add(0);
  return digest;
}

// The state bits.
enum : LRESULT {
  kMenuOpen = 1,        // a popup menu or the menu bar is being tracked
  kModalRunning = 2,    // a form's ShowModal loop runs
  kMessageBoxOpen = 4,  // a message box's loop runs
  kUiAnswers = 0x100,   // set in every answer to kAskState
};

inline UINT UiStateMessage() {
  static const UINT message = RegisterWindowMessageA(kUiStateMessage);
  return message;
}
// The answer to one question, on the GUI thread.
LRESULT AnswerUiState(WPARAM question, LPARAM arg);

// Held while a menu is tracked, a form is modal or a message box is open.
class UiMenuTracking {
 public:
  // popup: the menu being tracked, which kAskPopupItem reads; null for the menu bar.
  explicit UiMenuTracking(HMENU popup = nullptr);
  ~UiMenuTracking();
  UiMenuTracking(const UiMenuTracking&) = delete;
  UiMenuTracking& operator=(const UiMenuTracking&) = delete;

 private:
  HMENU popup_;
};

// The menu bar's loop, told by its start and end messages.
void UiMenuBarLoop(bool entered);

// A popup menu's tracking ended, with a choice or without.
void UiPopupEnded(bool chosen);

// The innermost form in ShowModal on this thread; null: none.
HWND InnermostModalForm();

class UiModalLoop {
 public:
  explicit UiModalLoop(HWND form);   // form null: a message box
  ~UiModalLoop();
  UiModalLoop(const UiModalLoop&) = delete;
  UiModalLoop& operator=(const UiModalLoop&) = delete;

 private:
  HWND form_;
};

}  // namespace ui
