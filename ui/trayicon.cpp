/*
 * Keeps an icon in the notification area by way of a hidden window that receives its messages. The
 * setters store a value and call Update, which sends the complete state to the shell. visible_ is
 * what the program asked for and added_ whether the shell has the icon, which decides between
 * adding and modifying. Proc passes mouse events to Mouse and the taskbar's return to Restore,
 * while the timer advances the picture through Step.
 */
#include "ui/trayicon.h"

#include <shellapi.h>

#include <cstring>

#include "ui/imagelist.h"
#include "ui/menus.h"
#include "ui/timer.h"

// Within the layer's own range below the programs' private messages.
const UINT TTrayIcon::kCallbackMessage = WM_APP + 0x110;

namespace {
const char kTrayClass[] = "TTrayIconWindow";

UINT TaskbarCreated() {
  static const UINT msg = RegisterWindowMessageA("TaskbarCreated");
  return msg;
}

void RegisterTrayClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kTrayClass;
  RegisterClassExA(&wc);
}
}  // namespace

TTrayIcon::TTrayIcon(TComponent* AOwner) : TComponent(AOwner), timer_(new TTimer(this)) {
  RegisterTrayClass();
  // A hidden top-level window: message-only windows miss the tray's
  // "TaskbarCreated" broadcast.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kTrayClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  // The object pointer goes in before the procedure is swapped, so Proc has it from its first
  // message on.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTrayIcon::Proc));
  // A new TTimer starts enabled, so it is stopped until SetAnimate turns it on.
  timer_->SetEnabled(false);
  timer_->SetInterval(500);
  timer_->OnTimer = [this](TObject* s) { Step(s); };
}

TTrayIcon::~TTrayIcon() {
  // Must come before the window goes, since the shell identifies the icon by window and uID.
  SetVisible(false);
  if (window_) {
    // DestroyWindow still sends messages; with the pointer cleared, Proc hands them to the default
    // procedure instead of this object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void TTrayIcon::SetIcons(TImageList* list) {
  icons_ = list;
  Update();
}

void TTrayIcon::SetIconIndex(int i) {
  index_ = i;
  Update();
}

void TTrayIcon::SetHint(const std::string& h) {
  hint_ = h;
  Update();
}

void TTrayIcon::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  if (v) {
    Update();
  } else if (added_) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = window_;
    nid.uID = 1;
    Shell_NotifyIconA(NIM_DELETE, &nid);
    added_ = false;
  }
}

void TTrayIcon::SetAnimate(bool a) {
  animate_ = a;
  timer_->SetEnabled(a);
}

unsigned TTrayIcon::AnimateInterval() const { return timer_->Interval(); }

void TTrayIcon::SetAnimateInterval(unsigned ms) { timer_->SetInterval(ms); }

void TTrayIcon::Restore() {
  // A new taskbar knows nothing of the old icon, so Update has to add it, not modify it.
  added_ = false;
  Update();
}

void TTrayIcon::Step(TObject*) {
  int count = icons_ ? icons_->Count() : 0;
  if (count == 0) return;
  // Wraps round: with 3 pictures, 2 is followed by 0. A negative index also goes to 0.
  SetIconIndex(index_ + 1 >= count || index_ < 0 ? 0 : index_ + 1);
}

void TTrayIcon::Update() {
  if (!visible_ || !window_) return;
  NOTIFYICONDATAA nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = window_;
  nid.uID = 1;
  nid.uFlags = NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kCallbackMessage;
  // Leaves room for the terminator: szTip has 128 bytes, so a hint of 200 is cut to 127.
  size_t n = hint_.size() < sizeof nid.szTip - 1 ? hint_.size() : sizeof nid.szTip - 1;
  std::memcpy(nid.szTip, hint_.data(), n);
  nid.szTip[n] = '\0';
  // The platform copies the picture: ours goes when this call is done.
  ui::IconHandle icon = icons_ ? icons_->GetIcon(index_) : ui::IconHandle();
  // Without a picture the flag stays off, and a modify then leaves the shown picture as it is.
  if (icon) {
    nid.uFlags |= NIF_ICON;
    nid.hIcon = icon.get();
  }
  if (added_) {
    Shell_NotifyIconA(NIM_MODIFY, &nid);
  } else {
    // If the shell refuses the icon, added_ stays false and the next Update tries to add it again.
    added_ = Shell_NotifyIconA(NIM_ADD, &nid) != FALSE;
  }
}

void TTrayIcon::Mouse(UINT event) {
  switch (event) {
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    if (OnMouseDown) OnMouseDown(this);
    break;
  case WM_LBUTTONUP:
    if (OnClick) OnClick(this);
    break;
  case WM_LBUTTONDBLCLK:
    if (OnDblClick) OnDblClick(this);
    break;
  case WM_RBUTTONUP: {
    if (OnRightClick) OnRightClick(this);
    // Read after OnRightClick, so that handler can still set or change the menu.
    if (PopupMenu) {
      POINT p{};
      GetCursorPos(&p);
      PopupMenu->Popup(p.x, p.y);
    }
    break;
  }
  default:
    break;
  }
}

LRESULT CALLBACK TTrayIcon::Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (self && msg == kCallbackMessage) {
    // For this callback message, lParam holds the mouse message itself.
    self->Mouse(static_cast<UINT>(l));
    return 0;
  }
  if (self && msg == TaskbarCreated()) {
    self->Restore();
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}
