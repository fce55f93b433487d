/*
 * Runs a form from creation to release: showing, activation, focus, the modal loop and closing,
 * and works out the tab order from where controls lie on the screen. WndProc turns window messages
 * into these steps. Close merely records a result on a modal form; the loop in ShowModal then asks
 * and closes. Three handles carry the focus: openFocus_ for the next opening, savedFocus_ for the
 * return to the form, entered_ for the enter and exit events. The set of live forms and the
 * thread's activeForm are shared by all forms, and the set tells whether a kept pointer is still
 * good.
 */
#include "ui/form.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/groupbox.h"
#include "ui/listview.h"
#include "ui/menus.h"
#include "ui/radiobutton.h"
#include "ui/textsource.h"
#include "ui/uistate.h"

namespace {
// The headers of every list view on or under `c` that name their text ids.
void ApplyColumnTexts(TControl* c) {
  if (auto* view = dynamic_cast<TListView*>(c)) {
    for (int i = 0; i < view->Columns->Count(); ++i) {
      TListColumn* column = view->Columns->Items(i);
      // A column without an id keeps the caption it has.
      if (!column->CaptionId().empty()) column->SetCaption(ui::LoadText(column->CaptionId()));
    }
  }
  for (int i = 0; i < c->ControlCount(); ++i) ApplyColumnTexts(c->Controls(i));
}

std::set<TForm*>& LiveForms() {
  // Built on first use, so a form constructed during static initialisation finds it ready.
  static std::set<TForm*> forms;
  return forms;
}

// Collects the windows that ShowModal disabled itself, so that it enables just those again.
struct DisabledWindows {
  std::vector<HWND> list;
  HWND except;
};

// The form of this thread that is active as the application sees it. It
// changes only when another of its forms becomes active, or when it is
// hidden: activation that comes back from another program or from a message
// box leaves it as it was, so a form's OnActivate (which may refill and clear
// what the operator typed) runs once per time it becomes the active form.
thread_local TForm* activeForm = nullptr;

BOOL CALLBACK DisableOne(HWND h, LPARAM l) {
  auto* d = reinterpret_cast<DisabledWindows*>(l);
  // A window already disabled is left off the list. With one modal form opened from another,
  // closing the inner one then does not enable what the outer one keeps disabled.
  if (h != d->except && IsWindowVisible(h) && IsWindowEnabled(h)) {
    d->list.push_back(h);
    EnableWindow(h, FALSE);
  }
  return TRUE;
}
}  // namespace

namespace ui {
// Compares the pointer without following it, so it may be asked about a form already deleted.
bool IsLiveForm(TForm* f) { return LiveForms().count(f) != 0; }

namespace {
struct Placed {
  TControl* control;
  RECT rect;  // on the screen, so that siblings and a frame's contents compare alike
};

// The centre decides, so a control may stick out of its frame: with a frame from 0 to 100, one
// from 80 to 110 has its centre at 95 and counts as inside.
bool Inside(const RECT& frame, const RECT& r) {
  const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  return x > frame.left && x < frame.right && y > frame.top && y < frame.bottom;
}

// Top to bottom, then left to right within a row: a control whose top lies
// within half the smaller height of a row's first control is on that row.
void SortAsLaidOut(std::vector<Placed>& items) {
  std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
  });
  size_t rowStart = 0;
  // Runs one past the end, so that the last row is sorted too.
  for (size_t i = 1; i <= items.size(); ++i) {
    bool newRow = i == items.size();
    if (!newRow) {
      const RECT& first = items[rowStart].rect;
      const RECT& r = items[i].rect;
      const LONG h = std::min(first.bottom - first.top, r.bottom - r.top);
      // With heights 21 and 17 the limit is 8: a top 7 lower stays in the row, 8 lower starts a
      // new one. The minimum of 1 keeps very flat controls with equal tops together.
      newRow = r.top - first.top >= std::max<LONG>(h / 2, 1);
    }
    if (newRow) {
      std::stable_sort(items.begin() + static_cast<long>(rowStart), items.begin() + static_cast<long>(i),
                       [](const Placed& a, const Placed& b) { return a.rect.left < b.rect.left; });
      rowStart = i;
    }
  }
}

std::vector<Placed> ShownChildren(TControl* parent) {
  std::vector<Placed> out;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // A hidden or disabled control is left out, and its children with it, since the walk goes down
    // through the controls returned here.
    if (!c->HandleAllocated() || !IsWindowVisible(c->Handle()) || !IsWindowEnabled(c->Handle())) continue;
    Placed p{c, {}};
    GetWindowRect(c->Handle(), &p.rect);
    out.push_back(p);
  }
  return out;
}

// The tab order follows the layout: controls drawn inside a group box (its
// children, or siblings placed over it) come after it, in their own order.
void CollectTabStops(std::vector<Placed> items, std::vector<TControl*>& out) {
  // For each item, the index of the smallest group box around its centre, or -1 for none.
  std::vector<int> frame(items.size(), -1);
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t g = 0; g < items.size(); ++g) {
      if (g == i || !dynamic_cast<TGroupBox*>(items[g].control) || !Inside(items[g].rect, items[i].rect)) continue;
      const RECT& r = items[g].rect;
      if (frame[i] >= 0) {
        const RECT& was = items[static_cast<size_t>(frame[i])].rect;
        // Of nested boxes the smaller area wins: inside both a 200 by 100 and an 80 by 40 box, the
        // control belongs to the second. Otherwise it would be listed too far out.
        if ((r.right - r.left) * (r.bottom - r.top) >= (was.right - was.left) * (was.bottom - was.top)) continue;
      }
      frame[i] = static_cast<int>(g);
    }
  }
  std::vector<Placed> top;
  for (size_t i = 0; i < items.size(); ++i)
    if (frame[i] < 0) top.push_back(items[i]);
  SortAsLaidOut(top);
  for (const Placed& p : top) {
    if (p.control->TabStop()) out.push_back(p.control);
    std::vector<Placed> inner = ShownChildren(p.control);
    // Sorting lost the item's index, which frame refers to, so it is looked up again by control.
    size_t self = 0;
    while (items[self].control != p.control) ++self;
    for (size_t i = 0; i < items.size(); ++i)
      if (frame[i] == static_cast<int>(self)) inner.push_back(items[i]);
    CollectTabStops(std::move(inner), out);
  }
}

// Radio buttons of one parent are one stop: the checked one, else the first.
void OneStopPerRadioGroup(std::vector<TControl*>& stops) {
  std::vector<TControl*> kept;
  for (TControl* c : stops) {
    auto* radio = dynamic_cast<TRadioButton*>(c);
    if (!radio) {
      kept.push_back(c);
      continue;
    }
    TControl* stop = nullptr;
    // Finds the group's one stop anew for each radio button: the first in the list, unless a
    // checked one turns up. The button is kept if it is that stop itself.
    for (TControl* other : stops) {
      auto* r = dynamic_cast<TRadioButton*>(other);
      if (!r || r->Parent() != radio->Parent()) continue;
      if (!stop) stop = r;
      if (r->Checked()) {
        stop = r;
        break;
      }
    }
    if (stop == c) kept.push_back(c);
  }
  stops.swap(kept);
}
}  // namespace

std::vector<TControl*> TabStops(TControl* form) {
  std::vector<TControl*> stops;
  CollectTabStops(ShownChildren(form), stops);
  // Needs the stops in layout order already, since the first of a group stands in when none is
  // checked.
  OneStopPerRadioGroup(stops);
  return stops;
}

std::vector<TRadioButton*> RadioGroup(TRadioButton* member) {
  std::vector<TRadioButton*> group;
  TControl* parent = member->Parent();
  if (!parent) return group;
  // Members are the shown and enabled radio buttons of the same parent, whether or not they are
  // tab stops.
  std::vector<Placed> items = ShownChildren(parent);
  SortAsLaidOut(items);
  for (const Placed& p : items)
    if (auto* r = dynamic_cast<TRadioButton*>(p.control)) group.push_back(r);
  return group;
}

TForm* ActiveForm() { return activeForm && IsLiveForm(activeForm) ? activeForm : nullptr; }

void FocusTabStop(HWND target) {
  // SetFocus runs focus handlers before it returns, and they may move the focus on; that is why it
  // is read back before any text is selected.
  SetFocus(target);
  // An edit reached from the keyboard shows its whole text chosen, as in a dialog.
  if (GetFocus() == target && (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessageA(target, EM_SETSEL, 0, -1);
}
}  // namespace ui

TForm::TForm(TComponent* AOwner, const std::string& className) : TCustomControl(AOwner, className) {
  Application->Initialize();
  LiveForms().insert(this);
  visible_ = false;
  clickOnMouseUp_ = true;
  left_ = 0;
  top_ = 0;
  width_ = 320;
  height_ = 240;
  // Comes last so that the fields above are set when the window is made. During construction,
  // virtual calls reach TForm's versions and not those of a derived form.
  CreateHandle();
}

TForm::~TForm() {
  // Taken out first, so that IsLiveForm already answers false while OnDestroy runs.
  LiveForms().erase(this);
  if (activeForm == this) activeForm = nullptr;
  if (!destroyFired_) {
    destroyFired_ = true;
    if (OnDestroy) OnDestroy(this);
  }
  if (menu_) menu_->DetachFrom(this);
  ui::FormDestroyed(this);
}

// Raises OnDestroy ahead of the destructor, while a derived form's members still exist; the flag
// keeps the destructor from raising it again.
void TForm::BeforeDestruction() {
  if (!destroyFired_) {
    destroyFired_ = true;
    if (OnDestroy) OnDestroy(this);
  }
}

DWORD TForm::StyleFor(TBorderStyle b, DWORD& exStyle) const {
  DWORD s = 0;
  // WS_EX_CONTROLPARENT lets dialog navigation go into the form's children.
  exStyle = WS_EX_CONTROLPARENT | (formStyle_ == fsStayOnTop ? WS_EX_TOPMOST : 0);
  switch (b) {
    case bsNone: s = WS_POPUP; break;
    case bsSingle: s = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsSizeable: s = WS_OVERLAPPEDWINDOW; break;
    case bsDialog:
      s = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      exStyle |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
      s = WS_POPUP | WS_CAPTION | WS_SYSMENU;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      s = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      exStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  return s | WS_CLIPCHILDREN;
}

void TForm::GetCreateParams(CreateParams& p) {
  TCustomControl::GetCreateParams(p);
  p.style = StyleFor(borderStyle_, p.exStyle);
}

void TForm::SetBorderStyle(TBorderStyle b) {
  borderStyle_ = b;
  if (!hwnd_) return;
  DWORD ex = 0;
  DWORD s = StyleFor(b, ex);
  LONG_PTR old = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  // These bits are the window's present state, not its border. Without them a shown or maximised
  // window would be marked as hidden or normal.
  s |= static_cast<DWORD>(old) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
  SetWindowLongPtrA(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(s));
  SetWindowLongPtrA(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(ex));
  // Windows keeps the old frame until SWP_FRAMECHANGED makes it work the frame out again. The
  // outer size stays, so the client area may change.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetFormStyle(TFormStyle s) {
  formStyle_ = s;
  if (hwnd_)
    SetWindowPos(hwnd_, s == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TForm::WindowState() const {
  if (!hwnd_) return wsNormal;
  if (IsIconic(hwnd_)) return wsMinimized;
  if (IsZoomed(hwnd_)) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, s == wsMinimized ? SW_MINIMIZE : s == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

bool TForm::Active() const { return hwnd_ && GetActiveWindow() == hwnd_; }

void TForm::SetMenu(TMainMenu* m) {
  // The old menu lets go before the new one is attached; setting the same menu again skips this.
  if (menu_ && menu_ != m) menu_->DetachFrom(this);
  menu_ = m;
  if (m) m->AttachTo(this);
  else if (hwnd_) ::SetMenu(hwnd_, nullptr);
}

TControl* TForm::ActiveControl() const {
  HWND f = GetFocus();
  if (f && hwnd_ && (f == hwnd_ || IsChild(hwnd_, f))) {
    // The focus may be in an inner window that is no control, such as the edit of a combo box, so
    // the search climbs to the nearest control. The form itself gives null.
    for (HWND h = f; h && h != hwnd_; h = GetParent(h))
      if (TControl* c = FromHandle(h)) return c;
  }
  return nullptr;
}

void TForm::SetActiveControl(TControl* c) {
  if (!c) return;
  if (Showing()) {
    if (c->CanFocus()) c->SetFocus();
  } else {
    // Kept for FocusOnOpening, as the focus cannot go to a window not yet shown.
    openFocus_ = c->Handle();
  }
}

void TForm::ControlFocused(TControl* c) {
  HWND h = c->Handle();
  // Where an exit check sends the focus is no entry of its own.
  if (leaving_) {
    // Moving from A to B raises A's OnExit. If that puts the focus back on A, this nested call
    // records A, and the outer call then finds the focus gone from B and skips B's OnEnter.
    entered_ = h;
    return;
  }
  if (entered_ == h) return;   // back from a message box or another window
  HWND left = entered_;
  // The control left may have been destroyed since, so its handle is checked before it is looked
  // up.
  TControl* prev = left && IsWindow(left) && IsChild(hwnd_, left) ? FromHandle(left) : nullptr;
  if (prev && prev->OnExit) {
    struct Leaving {
      bool& flag;
      // Clears the flag at the end of this block, even when OnExit throws.
      ~Leaving() { flag = false; }
    } leaving{leaving_};
    leaving_ = true;
    prev->OnExit(prev);
  }
  if (!hwnd_ || GetFocus() != h) return;   // the check kept the focus
  entered_ = h;
  if (c->OnEnter) c->OnEnter(c);
}

// A dialog opens with the focus on the control it names, or else on its
// first tab stop, unless its own OnShow or OnActivate chose one.
void TForm::FocusOnOpening() {
  if (!hwnd_ || !(modal_ || borderStyle_ == bsDialog)) return;
  HWND f = GetFocus();
  if (f && f != hwnd_ && IsChild(hwnd_, f)) return;
  HWND target = nullptr;
  if (openFocus_ && IsWindow(openFocus_) && IsChild(hwnd_, openFocus_)) {
    TControl* c = FromHandle(openFocus_);
    if (c && c->CanFocus()) target = openFocus_;
  }
  if (!target) {
    std::vector<TControl*> stops = ui::TabStops(this);
    if (!stops.empty()) target = stops.front()->Handle();
  }
  if (!target) return;
  // Setting the focus in an inactive form would activate it, so the target is left for WM_ACTIVATE
  // to use.
  if (GetActiveWindow() == hwnd_) ui::FocusTabStop(target);
  else savedFocus_ = target;
}

HWND TForm::HintWindow() {
  if (!hint_ && hwnd_) {
    // Made on first use and owned by the form's window, so Windows destroys it along with the
    // form; HandleDestroying just forgets the handle.
    hint_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (hint_) SendMessageA(hint_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  return hint_;
}

void TForm::HandleDestroying() {
  hint_ = nullptr;
  TCustomControl::HandleDestroying();
}

void TForm::PlaceForShow() {
  if (!hwnd_) return;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TForm* over = nullptr;
  if (position_ == poMainFormCenter) over = Application->MainForm();
  if (position_ == poOwnerFormCenter) over = dynamic_cast<TForm*>(Owner());
  // A form to centre on that is missing, hidden or this one leaves the screen as the area.
  if (over && over != this && over->Showing()) GetWindowRect(over->Handle(), &area);
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
    case poMainFormCenter:
    case poOwnerFormCenter:
      // Over a window from 100 to 900, a form 320 wide gets its left edge at 100 + (800 - 320) / 2
      // = 340.
      SetBounds(area.left + (area.right - area.left - width_) / 2, area.top + (area.bottom - area.top - height_) / 2,
                width_, height_);
      break;
    default:
      break;
  }
}

void TForm::SetVisible(bool v) {
  if (v) {
    // A form already on the screen is just brought to the front, without another OnShow.
    if (hwnd_ && IsWindowVisible(hwnd_)) {
      visible_ = true;
      SetForegroundWindow(hwnd_);
      return;
    }
    PlaceForShow();
    visible_ = true;
    // Each opening starts afresh: no focus kept from the last one.
    savedFocus_ = nullptr;
    entered_ = nullptr;
    if (OnShow) OnShow(this);
    // OnShow may have hidden or destroyed the form again, so both are checked before it is shown.
    if (hwnd_ && visible_) {
      ShowWindow(hwnd_, SW_SHOW);
      FocusOnOpening();
    }
  } else {
    // Taken before the change, so that hiding a hidden form raises no OnHide.
    bool was = visible_ || (hwnd_ && IsWindowVisible(hwnd_));
    visible_ = false;
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
    if (was && OnHide) OnHide(this);
  }
}

bool TForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  if (modal_) {
    // The loop in ShowModal sees the result and calls CloseQuery itself, so asking here would ask
    // twice.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // For the main form, any action but caNone ends the program, caMinimize included.
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    default: Release(); break;
  }
}

void TForm::Release() {
  Hide();
  ui::PostRelease(this);
}

TModalResult TForm::ShowModal() {
  if (modal_ || (hwnd_ && IsWindowVisible(hwnd_)) || !enabled_)
    throw std::logic_error("Cannot make a visible window modal");
  // A mouse capture held elsewhere would keep the mouse from the new form.
  if (GetCapture()) ReleaseCapture();
  HWND prevActive = GetActiveWindow();
  HWND owner = prevActive != hwnd_ ? prevActive : nullptr;
  if (!owner && Application->MainForm() && Application->MainForm() != this)
    owner = Application->MainForm()->Handle();
  // Owned for the time it is shown: kept above the window it came from.
  LONG_PTR oldOwner = SetWindowLongPtrA(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  DisabledWindows disabled{{}, hwnd_};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  // Set before Show, because FocusOnOpening and Close both depend on it. The result is cleared
  // too, or one left from the last run would end the loop at once.
  modal_ = true;
  modalResult_ = mrNone;
  bool freeAfter = false;
  ui::UiModalLoop loop(hwnd_);
  try {
    Show();
    for (;;) {
      // The window was destroyed while messages were handled; that counts as cancel.
      if (!hwnd_) {
        modalResult_ = mrCancel;
        break;
      }
      if (modalResult_ != mrNone) {
        TCloseAction action = caHide;
        if (CloseQuery()) {
          if (OnClose) OnClose(this, action);
        } else {
          action = caNone;
        }
        if (action != caNone) {
          freeAfter = action == caFree;
          break;
        }
        // The form refused to close, so the result is dropped and the loop goes on.
        modalResult_ = mrNone;
      }
      // At the program's end the form closes without CloseQuery or OnClose; a result already set
      // is kept.
      if (!Application->HandleMessage() || Application->Terminated()) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        break;
      }
    }
  } catch (...) {
    modal_ = false;
    // Without this an exception would leave the program's other windows disabled.
    for (HWND h : disabled.list) EnableWindow(h, TRUE);
    throw;
  }
  modal_ = false;
  // Comes before Hide: hiding the active window while the others are disabled would let Windows
  // activate another program.
  for (HWND h : disabled.list) EnableWindow(h, TRUE);
  if (prevActive && IsWindow(prevActive)) SetActiveWindow(prevActive);
  Hide();
  // An owned window goes with its owner: do not tie the form's life to it.
  if (hwnd_) SetWindowLongPtrA(hwnd_, GWLP_HWNDPARENT, oldOwner);
  // Read before Release gives up the form.
  TModalResult r = modalResult_;
  if (freeAfter) Release();
  return r;
}

void TForm::WndProc(TMessage& m) {
  // Compared outside the switch, since its number comes from a call and cannot be a case label.
  if (m.Msg == ui::UiStateMessage()) {
    m.Result = ui::AnswerUiState(m.WParam, m.LParam);
    return;
  }
  switch (m.Msg) {
    case WM_WINDOWPOSCHANGED:
      // Forgetting a hidden form here makes its next showing raise OnActivate again.
      if ((reinterpret_cast<const WINDOWPOS*>(m.LParam)->flags & SWP_HIDEWINDOW) && activeForm == this) {
        activeForm = nullptr;
        if (OnDeactivate) OnDeactivate(this);
      }
      break;
    case WM_DESTROY:
      if (activeForm == this) activeForm = nullptr;
      break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      // The menu bar's loop; a popup menu's is counted where it is tracked.
      if (!m.WParam) ui::UiMenuBarLoop(m.Msg == WM_ENTERMENULOOP);
      break;
    case WM_CLOSE:
      Close();
      // The default handling would destroy the window; Close decides instead.
      m.Result = 0;
      return;
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) != WA_INACTIVE) {
        // Give the focus back to the control that had it, as a dialog does.
        if (savedFocus_ && IsWindow(savedFocus_) && IsChild(hwnd_, savedFocus_) && !HIWORD(m.WParam)) {
          ::SetFocus(savedFocus_);
          m.Result = 0;
        } else {
          // The default handling gives the focus to the form itself, so it is skipped when a
          // control has just got it back.
          DefaultHandler(m);
        }
        if (activeForm != this) {
          TForm* previous = activeForm;
          // Set before the handlers run. The previous form's OnDeactivate may activate yet another
          // form, so it is checked again before OnActivate.
          activeForm = this;
          if (previous && ui::IsLiveForm(previous) && previous->OnDeactivate) previous->OnDeactivate(previous);
          if (activeForm == this && OnActivate) OnActivate(this);
        }
      } else {
        HWND f = GetFocus();
        // Recorded while the focus is still here, for the next activation.
        savedFocus_ = (f && IsChild(hwnd_, f)) ? f : nullptr;
        DefaultHandler(m);
      }
      return;
    case DM_GETDEFID:
      // Tells dialog key handling which button Enter presses.
      if (DefaultButton && DefaultButton->HandleAllocated()) {
        m.Result = MAKELONG(DefaultButton->CtlId(), DC_HASDEFID);
        return;
      }
      break;
    case WM_COMMAND:
      // A zero LParam means no control sent it: dialog key handling sends IDOK for Enter and
      // IDCANCEL for Esc. The message is used up even when the button is missing, hidden or
      // disabled.
      if (m.LParam == 0 && (LOWORD(m.WParam) == IDOK || LOWORD(m.WParam) == IDCANCEL)) {
        TButton* b = LOWORD(m.WParam) == IDOK ? DefaultButton : CancelButton;
        if (b && b->Enabled() && b->Visible()) b->Click();
        m.Result = 0;
        return;
      }
      break;
    case WM_LANGUAGE_CHANGED:
      LoadTexts();
      m.Result = 0;
      return;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

void TForm::ApplyTexts() {
  Texts.Apply();
  ApplyColumnTexts(this);
}

bool TForm::LoadTexts() {
  // When the texts cannot be opened, the form keeps those it shows.
  if (!ui::OpenTextSection()) return false;
  ApplyTexts();
  return true;
}
