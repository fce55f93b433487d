#include "ui/uistate.h"

#include <iterator>
#include <vector>

namespace ui {

namespace {
// The GUI thread's state; only the GUI thread touches it.
int g_menus = 0;
bool g_menuBar = false;
int g_messageBoxes = 0;
std::vector<HWND> g_modalForms;
LPARAM g_mark = 0;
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
    default:
      return 0;
  }
}

UiMenuTracking::UiMenuTracking() { ++g_menus; }
UiMenuTracking::~UiMenuTracking() { --g_menus; }

void UiMenuBarLoop(bool entered) {
  if (entered != g_menuBar) g_menus += entered ? 1 : -1;
  g_menuBar = entered;
}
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
  for (auto it = g_modalForms.rbegin(); it != g_modalForms.rend(); ++it) {
    if (*it == form_) {
      g_modalForms.erase(std::next(it).base());
      break;
    }
  }
}

}  // namespace ui
