/*
 * Ties each control object to a system window that may be made later than the object and go before
 * it. CreateHandle makes the window and then those of the children; Attach links the two, and from
 * then on messages run through ControlSubclassProc to Dispatch, past the hooks to WndProc and, if
 * not taken, to DefaultHandler. Notifications that Windows sends to a parent are handed back to
 * the child object they concern. Fields hold the properties while there is no window; with one,
 * moves and sizes come back through WM_WINDOWPOSCHANGED.
 */
#include "ui/control.h"

#include <windowsx.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/pagecontrol.h"

namespace {
const char kControlProp[] = "KxUiControl";

// After the last id the count starts again, so ids can repeat in a long run. Control notifications
// are matched by window handle, not by id.
int NextCtlId() {
  static int next = ui::kFirstAutoCtlId;
  int id = next++;
  if (next > ui::kLastAutoCtlId) next = ui::kFirstAutoCtlId;
  return id;
}
}  // namespace

namespace ui {

// The first call for a name settles its style; later ones return at once. The class itself has
// only default behaviour, as Attach adds the control's own by subclassing.
void RegisterOwnClass(const std::string& name, UINT style) {
  static std::set<std::string> done;
  if (done.count(name)) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name.c_str();
  // A class that already exists counts as registered. A name that fails is not put in done, so
  // another call tries again.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("cannot register window class " + name);
  done.insert(name);
}

TShiftState ShiftStateNow() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

}  // namespace ui

static TShiftState ShiftFromMouse(WPARAM w) {
  TShiftState s = 0;
  if (w & MK_SHIFT) s |= ssShift;
  if (w & MK_CONTROL) s |= ssCtrl;
  if (w & MK_LBUTTON) s |= ssLeft;
  if (w & MK_RBUTTON) s |= ssRight;
  if (w & MK_MBUTTON) s |= ssMiddle;
  // Mouse messages carry no flag for Alt, so the keyboard state is asked.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

LRESULT CALLBACK ControlSubclassProc(HWND h, UINT msg, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR ref) {
  auto* c = reinterpret_cast<TControl*>(ref);
  // The last message a window gets. The object lets go of the handle here, whoever destroyed the
  // window, and the message is not dispatched to handlers.
  if (msg == WM_NCDESTROY) {
    c->Detach();
    return DefSubclassProc(h, msg, w, l);
  }
  TMessage m{msg, w, l, 0};
  // An exception must not unwind through the system code that called this procedure. The message
  // then ends with the result set so far, 0 if none.
  try {
    c->Dispatch(m);
  } catch (...) {
    ui::HandleEventException();
  }
  return m.Result;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), ctlId_(NextCtlId()) {
  // A change made by the program gives the control its own font and ends its following of the
  // parent. The copy made in Font() also lands here, and syncingFont_ keeps it from counting as
  // such a change.
  font_.OnChange = [this] {
    if (syncingFont_) return;
    parentFont_ = false;
    ApplyFont();
    Invalidate();
  };
}

TControl::~TControl() {
  if (parent_) {
    auto& sib = parent_->controls_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  // Children are unlinked, not deleted. Otherwise their own destructors would reach into a parent
  // that is gone.
  for (TControl* c : controls_) c->parent_ = nullptr;
  controls_.clear();
  if (hwnd_) {
    // Detach clears hwnd_, so the handle is copied first. Detaching before DestroyWindow keeps the
    // messages of the destruction away from a half-destroyed object.
    HWND h = hwnd_;
    RemoveHint();
    Detach();
    DestroyWindow(h);
  }
  if (brush_) DeleteObject(brush_);
}

TControl* TControl::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<TControl*>(GetPropA(hwnd, kControlProp)) : nullptr;
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  if (parent_) {
    auto& sib = parent_->controls_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  // Must come before parent_ changes: the tooltip window is found through the form the control
  // still belongs to.
  RemoveHint();
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
  if (hwnd_) {
    if (parent_ && parent_->HandleAllocated()) {
      ::SetParent(hwnd_, parent_->hwnd_);
      RegisterHint();
      if (parentFont_) ApplyFont();
    } else {
      // No window to live in any more: the window goes, the properties stay.
      caption_ = Caption();
      HWND h = hwnd_;
      Detach();
      DestroyWindow(h);
    }
  } else if (parent_ && parent_->HandleAllocated()) {
    CreateHandle();
  }
  if (parent_ && align_ != alNone) parent_->Realign();
}

// Makes the window on demand. The result is null for a child control whose chain of parents does
// not end in a top-level window.
HWND TControl::Handle() {
  if (!hwnd_) CreateHandle();
  return hwnd_;
}

TForm* TControl::ParentForm() {
  for (TControl* c = this; c; c = c->parent_)
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
  return nullptr;
}

void TControl::GetCreateParams(CreateParams& p) {
  p.className = "STATIC";
  p.style = 0;
  p.exStyle = 0;
}

void TControl::CreateHandle() {
  if (hwnd_) return;
  HWND parentWnd = nullptr;
  if (!IsTopLevel()) {
    if (!parent_) return;
    parentWnd = parent_->Handle();
    if (!parentWnd) return;
  }
  CreateParams p;
  GetCreateParams(p);
  DWORD style = p.style | (enabled_ ? 0 : WS_DISABLED) | (tabStop_ ? WS_TABSTOP : 0);
  if (!IsTopLevel()) style |= WS_CHILD | (visible_ ? WS_VISIBLE : 0);
  // For a child window this parameter is its id; for a top-level one it would be taken as a menu,
  // hence null.
  HMENU id = IsTopLevel() ? nullptr : reinterpret_cast<HMENU>(static_cast<INT_PTR>(ctlId_));
  HWND h = CreateWindowExA(p.exStyle, p.className.c_str(), caption_.c_str(), style, left_, top_, width_,
                           height_, parentWnd, id, GetModuleHandleA(nullptr), nullptr);
  if (!h) {
    // The system's reason goes with it: the class alone does not tell a
    // refused parent from a platform out of windows.
    const DWORD why = GetLastError();
    throw std::runtime_error("cannot create a window of class " + p.className + " (system error " +
                             std::to_string(why) + ")");
  }
  // Later controls lie over earlier ones, as they are drawn in the original
  // design (a label over a picture); Tab still goes in creation order.
  if (!IsTopLevel()) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Messages sent during creation come before this and do not reach Dispatch. That is why the
  // bounds are read back below: the system may have chosen others than those asked for, as a combo
  // box does with its height.
  Attach(h);
  RECT r;
  GetWindowRect(h, &r);
  // GetWindowRect gives screen coordinates, while a child's left_ and top_ count from the parent's
  // client area.
  if (!IsTopLevel()) MapWindowPoints(nullptr, parentWnd, reinterpret_cast<POINT*>(&r), 2);
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
  // Not drawn yet: its first paint comes with the font, no redraw is asked.
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), FALSE);
  HandleCreated();
  RegisterHint();
  // A copy, so that code run while a child is created may change controls_.
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) c->CreateHandle();
  Realign();
}

// The property lets FromHandle find the object from a bare handle; the subclass brings the
// messages in. Detach removes both.
void TControl::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetPropA(hwnd, kControlProp, this);
  SetWindowSubclass(hwnd, ControlSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// Caption and HandleDestroying read from the window, so they run before hwnd_ is cleared. The
// window itself is not destroyed here, and a second call does nothing.
void TControl::Detach() {
  if (!hwnd_) return;
  caption_ = Caption();
  HandleDestroying();
  RemoveWindowSubclass(hwnd_, ControlSubclassProc, 1);
  RemovePropA(hwnd_, kControlProp);
  hwnd_ = nullptr;
  hintRegistered_ = false;
  mouseInside_ = false;
  pressed_ = false;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Bounds the program sets are the design a caption widens from.
  if (!fittingCaption_) designWidth_ = -1;
  if (hwnd_) {
    // WM_WINDOWPOSCHANGED brings the new bounds (and realigns the children).
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

TRect TControl::ClientRect() const {
  if (hwnd_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    return TRect(r);
  }
  return TRect(0, 0, width_, height_);
}

// Adds the frame, the difference between outer and client size. With width_ 300 and a client width
// of 284, asking for 400 sets 400 + 16 = 416. Without a window the difference is 0.
void TControl::SetClientSize(int width, int height) {
  TRect c = ClientRect();
  SetBounds(left_, top_, width + (width_ - c.Width()), height + (height_ - c.Height()));
}

TPoint TControl::ClientToScreen(TPoint p) const {
  POINT pt{p.X, p.Y};
  if (hwnd_) ::ClientToScreen(hwnd_, &pt);
  return TPoint(pt.x, pt.y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  POINT pt{p.X, p.Y};
  if (hwnd_) ::ScreenToClient(hwnd_, &pt);
  return TPoint(pt.x, pt.y);
}

void TControl::SetAlign(TAlign a) {
  align_ = a;
  if (parent_) parent_->Realign();
}

// Each aligned control takes a strip off the remaining area and alClient gets what is left. In 200
// x 100, a top control 20 high and a left one 50 wide leave 150 x 80 at (50, 20). Among controls
// of one alignment, the earlier in controls_ lies nearer the edge. Hidden ones take no room.
void TControl::Realign() {
  if (!hwnd_) return;
  TRect area = ClientRect();
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    for (TControl* c : controls_) {
      if (c->align_ != a || !c->visible_) continue;
      switch (a) {
        case alTop:
          c->SetBounds(area.Left, area.Top, area.Width(), c->height_);
          // Read after SetBounds: by then WM_WINDOWPOSCHANGED has stored the height the window
          // really took, which may differ from the one asked for.
          area.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(area.Left, area.Bottom - c->height_, area.Width(), c->height_);
          area.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(area.Left, area.Top, c->width_, area.Height());
          area.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(area.Right - c->width_, area.Top, c->width_, area.Height());
          area.Right -= c->width_;
          break;
        default:
          c->SetBounds(area.Left, area.Top, area.Width(), area.Height());
          break;
      }
    }
  }
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  // SW_SHOWNA shows the window without activating it.
  if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
  if (parent_ && align_ != alNone) parent_->Realign();
}

// Unlike visible_, this is false as well when a parent window is hidden.
bool TControl::Showing() const { return hwnd_ && IsWindowVisible(hwnd_); }

void TControl::SetEnabled(bool e) {
  enabled_ = e;
  if (hwnd_) {
    EnableWindow(hwnd_, e);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

std::string TControl::Caption() const {
  if (!hwnd_) return caption_;
  int n = GetWindowTextLengthA(hwnd_);
  // One character more for the closing zero that GetWindowTextA writes. The count it returns
  // leaves that zero out, and the resize cuts it off.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(hwnd_, &s[0], n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void TControl::SetCaption(const std::string& s) {
  // The text it already shows is not set again (a form's texts applied at
  // each activation): no repaint, no change notice.
  if (hwnd_ && s == Caption()) {
    caption_ = s;
    // A caption set before the window was placed among its siblings is
    // fitted once it is.
    if (designWidth_ < 0) FitCaption();
    return;
  }
  PutCaption(s);
}

void TControl::PutCaption(const std::string& s) {
  caption_ = s;
  if (hwnd_) SetWindowTextA(hwnd_, s.c_str());
  FitCaption();
}

// Widens the control when its caption needs more room and narrows it again for a shorter one, but
// not below designWidth_. CaptionChrome is the width needed besides the text; a negative value
// means the control is not fitted.
void TControl::FitCaption() {
  const int chrome = CaptionChrome();
  if (chrome < 0 || !hwnd_ || !parent_ || !parent_->HandleAllocated()) return;
  if (designWidth_ < 0) designWidth_ = width_;
  HDC dc = GetDC(hwnd_);
  if (!dc) return;
  // A fresh context holds the system font, so measuring without this would give the wrong width.
  HGDIOBJ old = SelectObject(dc, EffectiveFont());
  RECT t{0, 0, 0x7FFF, 0};
  const std::string text = caption_.empty() ? std::string(" ") : caption_;
  // DT_CALCRECT measures without drawing. An ampersand that marks a shortcut letter is not counted
  // in the width.
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  // With a design width of 97, text 100 wide and 19 around it, want is 119. At left_ 10 in a
  // parent 120 wide, the limit is 120 - 8 = 112, so right drops from 129 to 112 and the width
  // becomes 102.
  const int want = std::max(designWidth_, static_cast<int>(t.right - t.left) + chrome);
  if (want == width_) return;
  int right = left_ + want;
  if (want > width_) {
    // The parent's edge, less the margin the control keeps from its left
    // edge (at most a few pixels: a group box's frame), and the nearest
    // sibling on its line to the right bound it; a sibling frame around
    // it holds it inside.
    RECT pc{};
    GetClientRect(parent_->Handle(), &pc);
    int limit = pc.right - std::max(2, std::min(left_, 8));
    // The design width, not the present one: a neighbour is judged the same whether or not an
    // earlier caption has already widened the control.
    const RECT me{left_, top_, left_ + designWidth_, top_ + height_};
    for (HWND w = GetWindow(parent_->Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w == hwnd_ || !(GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r{};
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, parent_->Handle(), reinterpret_cast<POINT*>(&r), 2);
      // Not on the same line: no vertical overlap.
      if (r.top >= me.bottom || me.top >= r.bottom) continue;
      if (r.left >= me.right) {
        limit = std::min(limit, static_cast<int>(r.left) - 4);
      } else if (r.left <= me.left && r.right >= me.right && r.top <= me.top && r.bottom >= me.bottom) {
        limit = std::min(limit, static_cast<int>(r.right) - 8);
      }
    }
    right = std::min(right, limit);
  }
  const int width = std::max(designWidth_, right - left_);
  if (width == width_) return;
  // Without the flag SetBounds would reset designWidth_, and the widened size would become the
  // least width for later captions.
  fittingCaption_ = true;
  SetBounds(left_, top_, width, height_);
  fittingCaption_ = false;
}

void TControl::SetHint(const std::string& h) {
  hint_ = h;
  RegisterHint();
}

void TControl::SetShowHint(bool s) {
  showHint_ = s;
  if (s) RegisterHint(); else RemoveHint();
}

void TControl::RegisterHint() {
  if (!hwnd_ || IsTopLevel()) return;
  if (!showHint_ || hint_.empty()) {
    RemoveHint();
    return;
  }
  TForm* f = ParentForm();
  HWND tip = f ? f->HintWindow() : nullptr;
  if (!tip) return;
  TTTOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  // The tool is the control's window itself, and the tooltip watches its mouse messages without
  // help from WndProc.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(hwnd_);
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  ti.lpszText = const_cast<char*>(hint_.c_str());
  // The tooltip knows a tool by hwnd and uId together, so RemoveHint must fill in the same pair. A
  // tool already added has its text replaced instead of being added twice.
  SendMessageA(tip, hintRegistered_ ? TTM_UPDATETIPTEXTA : TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  hintRegistered_ = true;
}

void TControl::RemoveHint() {
  if (!hintRegistered_ || !hwnd_) return;
  hintRegistered_ = false;
  TForm* f = ParentForm();
  HWND tip = f ? f->HintWindow() : nullptr;
  if (!tip) return;
  TTTOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = GetParent(hwnd_);
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TControl::SetColor(TColor c) {
  color_ = c;
  Invalidate();
}

// Brings font_ up to date with the parent's before handing it out. A caller that changes just the
// size thus starts from the inherited face, and that change then makes the font the control's own.
TFont* TControl::Font() {
  if (parentFont_ && parent_) {
    syncingFont_ = true;
    font_.Assign(*parent_->Font());
    syncingFont_ = false;
  }
  return &font_;
}

// Goes up to the nearest control with a font of its own and uses that one's handle. The control's
// own font_ may be out of date meanwhile, as only Font() refreshes it.
HFONT TControl::EffectiveFont() {
  if (parentFont_ && parent_) return parent_->EffectiveFont();
  return font_.Handle();
}

TColor TControl::EffectiveFontColor() {
  if (parentFont_ && parent_) return parent_->EffectiveFontColor();
  return font_.Color();
}

void TControl::ApplyFont() {
  if (hwnd_) SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(EffectiveFont()), TRUE);
  // Passes the change down through the children that inherit, and stops at those with their own
  // font.
  for (TControl* c : controls_)
    if (c->parentFont_) c->ApplyFont();
}

// The brush is kept until the colour changes and stays the control's property. Windows does not
// free a brush returned for a WM_CTLCOLOR message, so making one at each paint would leak.
HBRUSH TControl::ColorBrush() {
  if (!brush_ || brushColor_ != color_) {
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(ColorToRGB(color_));
    brushColor_ = color_;
  }
  return brush_;
}

HBRUSH TControl::CtlColor(HDC dc) {
  SetTextColor(dc, ColorToRGB(EffectiveFontColor()));
  // No colour of its own: the text is drawn over what lies beneath, and the null brush paints
  // nothing.
  if (color_ == clNone) {
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  SetBkColor(dc, ColorToRGB(color_));
  return ColorBrush();
}

void TControl::SetTabStop(bool t) {
  tabStop_ = t;
  if (hwnd_) UpdateStyle(t ? WS_TABSTOP : 0, t ? 0 : WS_TABSTOP);
}

void TControl::SetCtlId(int id) {
  ctlId_ = id;
  if (hwnd_ && !IsTopLevel()) SetWindowLongPtrA(hwnd_, GWLP_ID, id);
}

void TControl::UpdateStyle(DWORD add, DWORD remove) {
  if (!hwnd_) return;
  LONG_PTR s = GetWindowLongPtrA(hwnd_, GWL_STYLE);
  // Bits are removed before others are added, so one named in both ends up set.
  s = (s & ~static_cast<LONG_PTR>(remove)) | static_cast<LONG_PTR>(add);
  SetWindowLongPtrA(hwnd_, GWL_STYLE, s);
  // The system keeps frame data cached; SWP_FRAMECHANGED makes the new style take effect.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TControl::SetFocus() {
  // A control on a sheet that is not shown (a field refused by a check)
  // shows its sheet first: the focus never rests where nobody sees it. A
  // sheet not shown yet may have no window, nor its controls, until then.
  std::vector<TTabSheet*> hidden;
  for (TControl* p = parent_; p; p = p->parent_)
    if (auto* sheet = dynamic_cast<TTabSheet*>(p))
      if (sheet->PageControl() && sheet->PageControl()->ActivePage() != sheet) hidden.push_back(sheet);
  // The sheets were gathered from the inside out and are shown from the outside in, so an outer
  // page is visible before a page nested in it.
  for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
    TPageControl* pages = (*it)->PageControl();
    pages->SetActivePage(*it);
    if (pages->OnChange) pages->OnChange(pages);
  }
  if (Handle()) ::SetFocus(hwnd_);
}

bool TControl::Focused() const { return hwnd_ && GetFocus() == hwnd_; }

// Goes by the flags of the control and its ancestors, so it also answers before there are windows.
bool TControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

void TControl::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

// Paints at once, children included, whereas Invalidate leaves the painting to a later WM_PAINT.
void TControl::Repaint() {
  if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TControl::Update() {
  if (hwnd_) UpdateWindow(hwnd_);
}

void TControl::BringToFront() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::SendToBack() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT TControl::Perform(UINT msg, WPARAM w, LPARAM l) {
  HWND h = Handle();
  return h ? SendMessageA(h, msg, w, l) : 0;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::SetMessageHandler(UINT msg, TMessageHandler handler) {
  if (handler) handlers_[msg] = std::move(handler);
  else handlers_.erase(msg);
}

// The first that returns true ends the message, with the result it has put in m: the WindowProc
// hook, then the handler set for this message, then WndProc.
void TControl::Dispatch(TMessage& m) {
  if (WindowProc) {
    TMessageHandler hook = WindowProc;   // the hook may replace itself
    if (hook(m)) return;
  }
  auto it = handlers_.find(m.Msg);
  if (it != handlers_.end()) {
    // A copy, since the handler may remove or replace itself in handlers_ while it runs.
    TMessageHandler h = it->second;
    if (h(m)) return;
  }
  WndProc(m);
}

void TControl::DefaultHandler(TMessage& m) {
  // A handler may have cost the control its window, in which case the result is 0.
  m.Result = hwnd_ ? DefSubclassProc(hwnd_, m.Msg, m.WParam, m.LParam) : 0;
}

void TControl::FireMouse(const TMouseEvent& ev, TMouseButton b, TMessage& m) {
  // The macros keep the sign: with the mouse captured, a point left of or above the control has
  // negative coordinates.
  if (ev) ev(this, b, ShiftFromMouse(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

// Gives a key to the form first when it previews keys, then to the control. A key that is 0 after
// a handler is swallowed and true is returned; otherwise the key, perhaps changed, goes back into
// the message.
bool TControl::HandleKeys(TMessage& m) {
  TForm* f = ParentForm();
  // Null when this control is the form itself, which would otherwise get its event twice.
  TControl* preview = (f && f != static_cast<TControl*>(this) && f->KeyPreview) ? f : nullptr;
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
      WORD key = static_cast<WORD>(m.WParam);
      TShiftState s = ui::ShiftStateNow();
      if (preview) {
        const TKeyEvent& pe = down ? preview->OnKeyDown : preview->OnKeyUp;
        if (pe) pe(preview, key, s);
        if (!key) return true;
      }
      const TKeyEvent& e = down ? OnKeyDown : OnKeyUp;
      if (e) e(this, key, s);
      if (!key) return true;
      m.WParam = key;
      return false;
    }
    case WM_CHAR: {
      char key = static_cast<char>(m.WParam);
      if (preview && preview->OnKeyPress) {
        preview->OnKeyPress(preview, key);
        if (!key) return true;
      }
      if (OnKeyPress) OnKeyPress(this, key);
      if (!key) return true;
      // char is signed here by default, so without the cast 0xE9 would be widened to a huge value.
      m.WParam = static_cast<unsigned char>(key);
      return false;
    }
    default:
      return false;
  }
}

bool TControl::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  if (!clicksByNotify_) return false;
  switch (hdr->code) {
    case NM_CLICK:
      result = 0;
      Click();
      return true;
    case NM_DBLCLK:
      result = 0;
      if (OnDblClick) OnDblClick(this);
      return true;
    default:
      return false;
  }
}

void TControl::WndProc(TMessage& m) {
  // These controls report a double click through NM_DBLCLK. Handling this message too would raise
  // OnDblClick twice.
  if (clicksByNotify_ && m.Msg == WM_LBUTTONDBLCLK) {
    DefaultHandler(m);
    return;
  }
  switch (m.Msg) {
    case WM_COMMAND:
      // A control puts its window handle in LParam. With 0 there, a high word of 0 means the
      // command comes from a menu.
      if (m.LParam) {
        TControl* c = FromHandle(reinterpret_cast<HWND>(m.LParam));
        if (c && c != this && c->CommandIdNotify(LOWORD(m.WParam), HIWORD(m.WParam))) {
          m.Result = 0;
          return;
        }
      } else if (HIWORD(m.WParam) == 0 && ui::DispatchMenuCommand(LOWORD(m.WParam))) {
        m.Result = 0;
        return;
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
      TControl* c = hdr ? FromHandle(hdr->hwndFrom) : nullptr;
      if (c && c != this && c->NotifyNotify(hdr, m.Result)) return;
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // LParam is 0 when the window's own scroll bar moved; that case goes to the default
      // handling.
      if (m.LParam) {
        TControl* c = FromHandle(reinterpret_cast<HWND>(m.LParam));
        if (c && c != this && c->ScrollNotify(LOWORD(m.WParam))) {
          m.Result = 0;
          return;
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
      TControl* c = FromHandle(reinterpret_cast<HWND>(m.LParam));
      if (c && c != this) {
        HBRUSH b = c->CtlColor(reinterpret_cast<HDC>(m.WParam));
        if (b) {
          m.Result = reinterpret_cast<LRESULT>(b);
          return;
        }
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      // For a menu hwndItem holds a menu handle, not a window to look up.
      if (dis && dis->CtlType != ODT_MENU) {
        TControl* c = FromHandle(dis->hwndItem);
        if (c && c != this && c->DrawItem(dis)) {
          m.Result = TRUE;
          return;
        }
      }
      break;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
      bool sized = false;
      if (!(wp->flags & SWP_NOMOVE)) {
        left_ = wp->x;
        top_ = wp->y;
      }
      if (!(wp->flags & SWP_NOSIZE) && (wp->cx != width_ || wp->cy != height_)) {
        width_ = wp->cx;
        height_ = wp->cy;
        sized = true;
      }
      // The default handling sends WM_MOVE and WM_SIZE, so the fields are set before it and
      // handlers of those messages see the new bounds. A mere move neither realigns nor raises
      // OnResize.
      DefaultHandler(m);
      if (sized) {
        Realign();
        if (OnResize) OnResize(this);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      TMouseButton b = m.Msg == WM_LBUTTONDOWN ? mbLeft : m.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
      if (b == mbLeft && clickOnMouseUp_) {
        pressed_ = true;
        // With the capture, the release arrives even when the mouse has left the control.
        SetCapture(hwnd_);
      }
      FireMouse(OnMouseDown, b, m);
      break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      TMouseButton b = m.Msg == WM_LBUTTONDBLCLK ? mbLeft : m.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle;
      if (b == mbLeft && OnDblClick) OnDblClick(this);
      // The second press also counts as a mouse down, marked ssDouble. It does not set pressed_,
      // so its release raises no Click from here.
      if (OnMouseDown)
        OnMouseDown(this, b, ShiftFromMouse(m.WParam) | ssDouble, GET_X_LPARAM(m.LParam),
                    GET_Y_LPARAM(m.LParam));
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      TMouseButton b = m.Msg == WM_LBUTTONUP ? mbLeft : m.Msg == WM_RBUTTONUP ? mbRight : mbMiddle;
      if (b == mbLeft && pressed_) {
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED at once. A release outside
        // the control gives up the click.
        pressed_ = false;
        ReleaseCapture();
        if (ClientRect().Contains(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam))) Click();
        if (!hwnd_) return;   // the click may have freed the window
      }
      FireMouse(OnMouseUp, b, m);
      break;
    }
    case WM_MOUSEMOVE:
      if (!mouseInside_) {
        mouseInside_ = true;
        // Windows sends WM_MOUSELEAVE once per request, so it is asked for again at each entry.
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
        if (OnMouseEnter) OnMouseEnter(this);
      }
      if (OnMouseMove)
        OnMouseMove(this, ShiftFromMouse(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      break;
    case WM_MOUSELEAVE:
      mouseInside_ = false;
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the press no longer leads to a click.
      pressed_ = false;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (HandleKeys(m)) {
        m.Result = 0;
        return;
      }
      break;
    case WM_SETFOCUS:
      DefaultHandler(m);
      // A control of a form is entered and left as the focus moves between
      // the form's own controls, not when a message box or another window
      // takes the focus for a while.
      if (!IsTopLevel()) {
        if (TForm* f = ParentForm()) {
          f->ControlFocused(this);
          return;
        }
      }
      if (OnEnter) OnEnter(this);
      return;
    case WM_KILLFOCUS:
      DefaultHandler(m);
      if (!IsTopLevel() && ParentForm()) return;
      if (OnExit) OnExit(this);
      return;
    case WM_CONTEXTMENU:
      if (popupMenu_) {
        int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
        // Both -1 means the menu was asked for from the keyboard, with no mouse point; it then
        // opens at the control's top left corner.
        if (x == -1 && y == -1) {
          TPoint p = ClientToScreen(TPoint(0, 0));
          x = p.X;
          y = p.Y;
        }
        // Set before Popup so that the menu's handlers can tell which control it was opened on.
        popupMenu_->PopupComponent = this;
        popupMenu_->Popup(x, y);
        m.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  DefaultHandler(m);
}
