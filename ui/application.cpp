/*
 * Runs the message loop of the GUI thread and carries calls from other threads into it. A hidden
 * message-only window receives timer ticks, calls sent by Synchronize or posted by Queue, and
 * delayed form releases. Key messages for a form first pass through handlers for Tab, arrows and
 * Enter, then the dialog manager, and only then normal dispatch. Exceptions from work done in the
 * hidden window end in HandleEventException, which passes them to OnException or shows them.
 */
#include "ui/application.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <stdexcept>

#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/radiobutton.h"
#include "ui/form.h"
#include "ui/uistate.h"
#include "ui/strconv.h"
#include "ui/timer.h"

namespace {
const UINT kCallMessage = WM_APP + 0x100;
const UINT kReleaseMessage = WM_APP + 0x101;
const char kUtilityClass[] = "KxUiUtility";

// No exception may leave a window procedure through the system's calling code, hence the catch
// around everything.
LRESULT CALLBACK UtilityProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  try {
    switch (msg) {
      case WM_TIMER:
        ui::FireTimer(static_cast<UINT_PTR>(w));
        return 0;
      case kCallMessage: {
        // wParam says who owns the function: 1 for a heap copy from Queue, freed even if the call
        // throws, and 0 for one that still belongs to the thread waiting in Synchronize.
        auto* fn = reinterpret_cast<std::function<void()>*>(l);
        if (w) {
          // Queued: the call owns the function.
          std::unique_ptr<std::function<void()>> owned(fn);
          (*owned)();
        } else {
          (*fn)();
        }
        return 0;
      }
      case kReleaseMessage: {
        auto* f = reinterpret_cast<TForm*>(l);
        // The form may have been destroyed between the post and this message, so the pointer is
        // checked before it is used.
        if (ui::IsLiveForm(f)) Free(f);
        return 0;
      }
      default:
        break;
    }
  } catch (...) {
    ui::HandleEventException();
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}
}  // namespace

static TApplication theApplication;
TApplication* Application = &theApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // Components go while the window that serves timers and calls still exists.
  DestroyComponents();
  if (utility_) DestroyWindow(utility_);
}

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                                           ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                           ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  Handle();
}

// Creates the hidden window on first use and records the calling thread as the GUI thread. A
// window's messages are handled by the thread that created it, so the first call must come from
// the thread that runs the loop.
HWND TApplication::Handle() {
  if (!utility_) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = UtilityProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kUtilityClass;
    RegisterClassExA(&wc);
    utility_ = CreateWindowExA(0, kUtilityClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    guiThread_ = GetCurrentThreadId();
  }
  return utility_;
}

std::string TApplication::ExeName() const {
  char buf[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n);
}

void TApplication::Run() {
  Handle();
  if (mainForm_ && ShowMainForm) mainForm_->Show();
  while (!terminated_) HandleMessage();
  DestroyComponents();
  // The main form may have been among the components just destroyed.
  mainForm_ = nullptr;
}

void TApplication::Terminate() {
  // This only posts the quit request to the calling thread's own queue, so it must run on the GUI
  // thread. terminated_ is set when the loop meets WM_QUIT, after messages already posted.
  if (!terminated_) PostQuitMessage(0);
}

namespace {
// Tab and Shift+Tab move through the form's tab stops in the order of its layout.
bool HandleTab(TForm* form, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return false;
  LRESULT code = SendMessageA(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
  // A control that wants Tab for itself, such as an editor, keeps it.
  if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
  std::vector<TControl*> stops = ui::TabStops(form);
  if (stops.empty()) return true;
  int current = -1;
  // Climbs from the focused window towards the form, because the focus may sit in a child window
  // inside a tab stop. current stays -1 if no stop is found.
  for (HWND h = GetFocus(); h && h != form->Handle() && current < 0; h = GetParent(h)) {
    TControl* c = TControl::FromHandle(h);
    for (size_t i = 0; i < stops.size(); ++i) {
      // A radio button stands for its group's one stop.
      if (stops[i]->Handle() == h || (c && dynamic_cast<TRadioButton*>(c) && dynamic_cast<TRadioButton*>(stops[i]) &&
                                      stops[i]->Parent() == c->Parent()))
        current = static_cast<int>(i);
    }
  }
  int n = static_cast<int>(stops.size());
  // Wraps at both ends. With three stops, Tab goes from 2 to 0 and Shift+Tab from 0 to 2; with no
  // current stop, they pick the first and the last.
  int next = GetKeyState(VK_SHIFT) < 0 ? (current <= 0 ? n - 1 : current - 1) : (current + 1) % n;
  ui::FocusTabStop(stops[static_cast<size_t>(next)]->Handle());
  return true;
}

// The arrow keys move the choice within a group of radio buttons, as the
// platform's dialogs do: the next button takes the focus and is checked.
bool HandleRadioArrow(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  const bool back = msg.wParam == VK_UP || msg.wParam == VK_LEFT;
  if (!back && msg.wParam != VK_DOWN && msg.wParam != VK_RIGHT) return false;
  HWND focus = GetFocus();
  auto* radio = focus == msg.hwnd ? dynamic_cast<TRadioButton*>(TControl::FromHandle(focus)) : nullptr;
  if (!radio) return false;
  std::vector<TRadioButton*> group = ui::RadioGroup(radio);
  auto at = std::find(group.begin(), group.end(), radio);
  if (at == group.end()) return false;
  const size_t n = group.size();
  const size_t i = static_cast<size_t>(at - group.begin());
  // Adding n before subtracting keeps the unsigned index from wrapping: from 0 back in a group of
  // three is (0 + 3 - 1) % 3 = 2.
  TRadioButton* next = group[back ? (i + n - 1) % n : (i + 1) % n];
  // A group of one has nowhere to go, but the key is still consumed.
  if (next != radio) {
    next->SetFocus();
    next->SetChecked(true);
  }
  return true;
}

// Enter on a focused push button presses that button, as the platform's
// dialogs do; elsewhere the dialog manager presses the default button.
bool HandleEnterOnButton(TForm* form, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
  HWND focus = GetFocus();
  if (!focus || focus != msg.hwnd || !IsChild(form->Handle(), focus)) return false;
  LRESULT code = SendMessageA(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
  if ((code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) || !(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
    return false;
  // A disabled or hidden button falls through to the dialog manager.
  if (!dynamic_cast<TButton*>(TControl::FromHandle(focus)) || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
    return false;
  SendMessageA(focus, BM_CLICK, 0, 0);
  return true;
}
}  // namespace

bool TApplication::ProcessMessage(MSG& msg) {
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    // Tab, arrow keys, Enter and Escape move between controls as in a dialog.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (auto* form = root ? dynamic_cast<TForm*>(TControl::FromHandle(root)) : nullptr) {
      // These must run before IsDialogMessageA, which would apply its own Tab and arrow order.
      // When it returns true it has already processed the message, so dispatching again would
      // handle the key twice.
      if (HandleTab(form, msg) || HandleRadioArrow(msg) || HandleEnterOnButton(form, msg)) return true;
      if (IsDialogMessageA(root, &msg)) return true;
    }
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

bool TApplication::HandleMessage() {
  MSG msg;
  BOOL r = GetMessageA(&msg, nullptr, 0, 0);
  if (r == -1) return false;
  if (r == 0) {
    terminated_ = true;
    return false;
  }
  return ProcessMessage(msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT has been taken off the queue by now; ProcessMessage has set terminated_, so Run
    // still ends.
    if (!ProcessMessage(msg)) break;
  }
}

void TApplication::Minimize() {
  if (mainForm_) mainForm_->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  if (mainForm_) mainForm_->SetWindowState(wsNormal);
}

void TApplication::ShowException(const std::exception& e) { ui::ShowBox(ui::BoxKind::Error, e.what()); }

// Runs fn on the GUI thread and returns when it is done. The GUI thread must be handling messages:
// if it waits for the caller, both hang. An exception from a sent call is handled over there and
// does not reach the caller, unlike one from a direct call.
void TApplication::Synchronize(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == guiThread_ || !utility_) {
    fn();
    return;
  }
  auto* p = const_cast<std::function<void()>*>(&fn);
  // SendMessageA blocks until fn has run, so a pointer to the caller's function is enough.
  SendMessageA(utility_, kCallMessage, 0, reinterpret_cast<LPARAM>(p));
}

void TApplication::Queue(std::function<void()> fn) {
  auto* p = new std::function<void()>(std::move(fn));
  // Once posted, the copy belongs to the message; if posting fails it is freed here and the call
  // is dropped.
  if (!utility_ || !PostMessageA(utility_, kCallMessage, 1, reinterpret_cast<LPARAM>(p))) delete p;
}

namespace ui {

ApplicationScope::~ApplicationScope() {
  Application->DestroyComponents();
  Application->SetMainForm(nullptr);
}

void HandleEventException() {
  try {
    // Rethrows the exception being handled to learn its type, so this may be called only from
    // inside a catch block.
    throw;
  } catch (const std::exception& e) {
    if (Application->OnException) Application->OnException(e);
    else Application->ShowException(e);
  } catch (...) {
    std::runtime_error e("unknown exception");
    if (Application->OnException) Application->OnException(e);
    else Application->ShowException(e);
  }
}

// Puts off the deletion to a later message, so a form can ask for its own release from one of its
// event handlers.
void PostRelease(TForm* form) {
  PostMessageA(Application->Handle(), kReleaseMessage, 0, reinterpret_cast<LPARAM>(form));
}

void FormDestroyed(TForm* form) {
  // Keeps Minimize, Restore and Run from using a main form that is gone.
  if (Application->MainForm() == form) Application->SetMainForm(nullptr);
}

}  // namespace ui
