/*
 * Answers questions about the GUI thread's menus, modal loops, input queue, trees and layout, each
 * packed into a single LRESULT. The scope objects and the menu notifications keep the counters and
 * stacks below up to date, and AnswerUiState reads them. Text does not fit in the result, so it
 * goes out as a global atom. Layout faults take two steps: one question measures and stores the
 * list, later ones fetch its entries by position.
 */
#include "ui/uistate.h"

#include <commctrl.h>

#include <iterator>
#include <string>
#include <vector>

#include "ui/layoutcheck.h"
#include "ui/timer.h"

namespace ui {

namespace {
// The GUI thread's state; only the GUI thread touches it.
int g_menus = 0;
// Whether the menu bar's loop is at present counted in g_menus.
bool g_menuBar = false;
int g_messageBoxes = 0;
std::vector<HWND> g_modalForms;
std::vector<HMENU> g_popups;
LPARAM g_mark = 0;
std::vector<std::string> g_layoutFaults;
LRESULT g_popupsEnded = 0;
LRESULT g_popupsChosen = 0;

// Positions refer to the last menu pushed, the innermost one. A disabled, unchecked item "Paste"
// gives "du:Paste".
LRESULT PopupItemAtom(LPARAM position) {
  if (g_popups.empty() || position < 0) return 0;
  HMENU m = g_popups.back();
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  if (!GetMenuItemInfoA(m, static_cast<UINT>(position), TRUE, &info)) return 0;
  // At most 199 characters are copied, so with the three-character prefix the name stays within
  // the 255 an atom can hold.
  char caption[200] = {};
  GetMenuStringA(m, static_cast<UINT>(position), caption, sizeof caption, MF_BYPOSITION);
  std::string name;
  name += (info.fState & MFS_DISABLED) ? 'd' : 'e';
  name += (info.fState & MFS_CHECKED) ? 'c' : 'u';
  name += ':';
  name += caption;
  return GlobalAddAtomA(name.c_str());
}

// Walks the control through its class's own procedure: the subclasses on the
// way would each cost a look-up per message, and the walk asks a few
// messages an item.
LRESULT TreeDigest(LPARAM arg) {
  HWND tv = reinterpret_cast<HWND>(arg);
  // The class procedure is called directly rather than through a sent message, so this must run on
  // the thread that owns the control.
  if (!IsWindow(tv) || GetWindowThreadProcessId(tv, nullptr) != GetCurrentThreadId()) return 0;
  const auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrA(tv, GCLP_WNDPROC));
  auto ask = [&](UINT msg, WPARAM w, LPARAM l) { return CallWindowProcA(proc, tv, msg, w, l); };
  auto next = [&](HTREEITEM item, WPARAM how) {
    return reinterpret_cast<HTREEITEM>(ask(TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  };
  uint32_t digest = kTreeDigestStart;
  int level = 0;
  for (HTREEITEM item = next(nullptr, TVGN_ROOT); item;) {
    // Longer texts are cut to 259 bytes, so a difference beyond that does not change the digest.
    char text[260] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    it.hItem = item;
    it.stateMask = TVIS_BOLD;
    it.pszText = text;
    it.cchTextMax = sizeof text;
    ask(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    digest = TreeDigestItem(digest, level, it.iImage, (it.state & TVIS_BOLD) != 0, text);
    if (HTREEITEM child = next(item, TVGN_CHILD)) {
      item = child;
      ++level;
      continue;
    }
    HTREEITEM sibling = nullptr;
    // Climbs until an ancestor has a next sibling, lowering the level at each step. With roots A
    // and C and a child B of A, B leads up to A at level 0 and then to C. After the last root the
    // parent is null, which ends the walk.
    for (; item && !(sibling = next(item, TVGN_NEXT)); --level) item = next(item, TVGN_PARENT);
    item = sibling;
  }
  return static_cast<LRESULT>(digest);
}

}  // namespace

LRESULT AnswerUiState(WPARAM question, LPARAM arg) {
  switch (question) {
    case kAskState: {
      LRESULT bits = kUiAnswers;
      if (g_menus > 0) bits |= kMenuOpen;
      if (!g_modalForms.empty()) bits |= kModalRunning;
      if (g_messageBoxes > 0) bits |= kMessageBoxOpen;
      return bits;
    }
    case kAskModalForm:
      return g_modalForms.empty() ? 0 : reinterpret_cast<LRESULT>(g_modalForms.back());
    case kAskActiveForm:
      return reinterpret_cast<LRESULT>(GetActiveWindow());
    case kMark:
      g_mark = arg;
      return 0;
    case kAskMark:
      return g_mark;
    case kAskTimer: {
      char name[256] = {};
      if (!GlobalGetAtomNameA(static_cast<ATOM>(arg), name, sizeof name)) return 0;
      return NamedTimerState(name);
    }
    case kAskPopupItem:
      return PopupItemAtom(arg);
    case kAskInputWaiting:
      // The high word tells what is in the queue now; the low word would tell only what arrived
      // since the last call.
      return HIWORD(GetQueueStatus(QS_INPUT)) != 0 ? 1 : 0;
    case kAskPopupsEnded:
      return g_popupsEnded;
    case kAskPopupsChosen:
      return g_popupsChosen;
    case kAskTreeDigest:
      return TreeDigest(arg);
    case kAskLayoutFaults: {
      HWND form = reinterpret_cast<HWND>(arg);
      // Cleared before the check, so a refused question leaves no faults of an earlier form to
      // fetch.
      g_layoutFaults.clear();
      if (!IsWindow(form) || GetWindowThreadProcessId(form, nullptr) != GetCurrentThreadId()) return 0;
      g_layoutFaults = LayoutFaults(form);
      return static_cast<LRESULT>(g_layoutFaults.size());
    }
    case kAskLayoutFault: {
      if (arg < 0 || static_cast<size_t>(arg) >= g_layoutFaults.size()) return 0;
      // An atom holds at most 255 characters.
      return GlobalAddAtomA(g_layoutFaults[static_cast<size_t>(arg)].substr(0, 250).c_str());
    }
    case kAskPaintNow: {
      HWND form = reinterpret_cast<HWND>(arg);
      if (!IsWindow(form) || GetWindowThreadProcessId(form, nullptr) != GetCurrentThreadId()) return 0;
      // Without RDW_INVALIDATE only areas already marked for painting are painted.
      RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      GdiFlush();
      // What was painted may wait in the window's surface until the thread
      // next finds its queue empty; a look for a message that never comes
      // (this question posted to the thread itself) is such a moment.
      MSG none;
      PeekMessageA(&none, reinterpret_cast<HWND>(-1), UiStateMessage(), UiStateMessage(), PM_NOREMOVE);
      return 1;
    }
    default:
      return 0;
  }
}

void UiPopupEnded(bool chosen) {
  ++g_popupsEnded;
  if (chosen) ++g_popupsChosen;
}

UiMenuTracking::UiMenuTracking(HMENU popup) : popup_(popup) {
  ++g_menus;
  if (popup_) g_popups.push_back(popup_);
}

// Pops the last menu, whichever it is, so nested trackings must end in reverse order of their
// start.
UiMenuTracking::~UiMenuTracking() {
  --g_menus;
  if (popup_ && !g_popups.empty()) g_popups.pop_back();
}

void UiMenuBarLoop(bool entered) {
  // Only a change counts: two starts in a row add one, and an end without a start takes nothing
  // away.
  if (entered != g_menuBar) g_menus += entered ? 1 : -1;
  g_menuBar = entered;
}
HWND InnermostModalForm() { return g_modalForms.empty() ? nullptr : g_modalForms.back(); }

UiModalLoop::UiModalLoop(HWND form) : form_(form) {
  if (form_) {
    g_modalForms.push_back(form_);
  } else {
    ++g_messageBoxes;
  }
}

UiModalLoop::~UiModalLoop() {
  if (!form_) {
    --g_messageBoxes;
    return;
  }
  // Searches from the innermost form, so a form entered twice loses its latest entry, and loops
  // may end out of order.
  for (auto it = g_modalForms.rbegin(); it != g_modalForms.rend(); ++it) {
    if (*it == form_) {
      // A reverse iterator's base lies one past its element, so the step forward makes erase hit
      // the match itself.
      g_modalForms.erase(std::next(it).base());
      break;
    }
  }
}

}  // namespace ui
