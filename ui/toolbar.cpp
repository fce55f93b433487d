/*
 * Drives the common-controls tool bar from buttons_, the lasting record of its buttons. Before the
 * window exists, changes are only recorded there, and HandleCreated replays them; afterwards they
 * go to both. A press returns through CommandIdNotify, which tries the menu items first and then
 * OnButtonClick. Hints are shown by a separate tooltip window, made when the first hint needs it.
 */
#include "ui/toolbar.h"

#include "ui/imagelist.h"
#include "ui/menus.h"

TToolBar::TToolBar(TComponent* AOwner) : TControl(AOwner) {
  height_ = 28;
  align_ = alTop;
}

void TToolBar::GetCreateParams(CreateParams& p) {
  p.className = TOOLBARCLASSNAMEA;
  // The layer places the bar itself (alTop), so the control neither aligns nor sizes itself.
  p.style = TBSTYLE_FLAT | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
}

void TToolBar::HandleCreated() {
  // The control must know the size of TBBUTTON before any button is added.
  SendMessageA(hwnd_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  if (images_) {
    SendMessageA(hwnd_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    SendMessageA(hwnd_, TB_SETBITMAPSIZE, 0, MAKELPARAM(images_->Width(), images_->Height()));
  }
  for (const Button& b : buttons_) AddToWindow(b);
  UpdateTips();
}

void TToolBar::HandleDestroying() {
  if (tips_) DestroyWindow(tips_);
  // Cleared so that UpdateTips makes a new tooltip window if the bar's window is created again.
  tips_ = nullptr;
}

void TToolBar::SetButtonHint(int command, const std::string& text) {
  for (Button& b : buttons_)
    if (b.command && b.command == command) b.hint = text;
  if (hwnd_) UpdateTips();
}

void TToolBar::UpdateTips() {
  bool any = false;
  for (const Button& b : buttons_) any = any || !b.hint.empty();
  if (!any) return;
  if (!tips_) {
    tips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!tips_) return;
    SendMessageA(hwnd_, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips_), 0);
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const Button& b = buttons_[i];
    if (!b.command) continue;
    TTTOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // With this flag the tooltip window watches the bar's mouse messages itself, so nothing has to
    // be relayed.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = hwnd_;
    ti.uId = static_cast<UINT_PTR>(b.command);
    // Removes the tool from an earlier pass, so that a changed hint replaces the old one instead
    // of adding a second; on the first pass there is nothing to remove.
    SendMessageA(tips_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    if (b.hint.empty()) continue;
    // Takes a position, not a command. The index fits because buttons and separators are appended
    // to buttons_ and to the window in the same order.
    SendMessageA(hwnd_, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&ti.rect));
    ti.lpszText = const_cast<char*>(b.hint.c_str());
    SendMessageA(tips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  if (hwnd_ && images_) {
    SendMessageA(hwnd_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
    SendMessageA(hwnd_, TB_SETBITMAPSIZE, 0, MAKELPARAM(images_->Width(), images_->Height()));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void TToolBar::AddToWindow(const Button& b) {
  TBBUTTON t{};
  t.idCommand = b.command;
  t.iBitmap = b.command ? b.image : 6;   // a separator's width
  t.fsStyle = static_cast<BYTE>(b.command ? BTNS_BUTTON : BTNS_SEP);
  t.fsState = static_cast<BYTE>(b.enabled ? TBSTATE_ENABLED : 0);
  SendMessageA(hwnd_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&t));
}

void TToolBar::AddButton(int command, int image) {
  buttons_.push_back({command, image, true, {}});
  if (hwnd_) AddToWindow(buttons_.back());
}

void TToolBar::AddSeparator() {
  buttons_.push_back({0, 0, true, {}});
  if (hwnd_) AddToWindow(buttons_.back());
}

// Separators all have command 0, so the test for a nonzero command keeps a search for 0 from
// finding one.
const TToolBar::Button* TToolBar::Find(int command) const {
  for (const Button& b : buttons_)
    if (b.command && b.command == command) return &b;
  return nullptr;
}

bool TToolBar::ButtonEnabled(int command) const {
  const Button* b = Find(command);
  return b && b->enabled;
}

void TToolBar::SetButtonEnabled(int command, bool enabled) {
  for (Button& b : buttons_)
    if (b.command && b.command == command) b.enabled = enabled;
  if (hwnd_) SendMessageA(hwnd_, TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

bool TToolBar::CommandIdNotify(WORD id, WORD code) {
  (void)code;
  // The bar's window may say a button was pressed that the bar no longer
  // offers (disabled between the press and the notification): nothing runs.
  if (!ButtonEnabled(id)) return true;
  // A menu item with this command takes precedence; OnButtonClick hears only of commands that no
  // item handled.
  if (ui::DispatchMenuCommand(id)) return true;
  if (OnButtonClick) OnButtonClick(id);
  return true;
}
