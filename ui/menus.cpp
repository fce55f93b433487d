/*
 * Keeps a tree of menu items, registers each item under a command number in one shared table, and
 * turns the tree into Win32 menus. A setter changes an item's fields and then climbs to the root,
 * whose menu may react; a main menu rebuilds its bar that way while it is attached to a form. A
 * popup is instead built afresh each time it is shown and destroyed afterwards. A chosen command
 * comes back as a number, is looked up in the table and ends in that item's OnClick.
 */
#include "ui/menus.h"

#include <algorithm>
#include <map>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/uistate.h"

namespace {
// A function's static is built on first use, so an item constructed during static initialisation
// elsewhere still finds the table ready.
std::map<int, TMenuItem*>& Commands() {
  static std::map<int, TMenuItem*> commands;
  return commands;
}
// Searches on from the last number given out, skipping those in use and wrapping from 0xEFFF to
// 0x100. With next at 0x100 and both 0x100 and 0x101 taken, it returns 0x102 and leaves next at
// 0x103.
int NextCommand() {
  // Below the system commands (0xF000) and apart from IDOK/IDCANCEL.
  static int next = 0x100;
  while (Commands().count(next)) next = next >= 0xEFFF ? 0x100 : next + 1;
  int c = next;
  next = next >= 0xEFFF ? 0x100 : next + 1;
  return c;
}
}  // namespace

namespace ui {
// True means the number was known, not that a handler ran: Click still ignores a disabled item or
// one without OnClick.
bool DispatchMenuCommand(int command) {
  auto it = Commands().find(command);
  if (it == Commands().end()) return false;
  it->second->Click();
  return true;
}
}  // namespace ui

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(NextCommand()) {
  Commands()[command_] = this;
}

void TMenuItem::SetCommand(int command) {
  if (command == command_) return;
  auto it = Commands().find(command);
  if (it != Commands().end()) {
    TMenuItem* other = it->second;
    // The wanted number and this item's old one are both still in the table here, so the search
    // can return neither.
    other->command_ = NextCommand();
    Commands()[other->command_] = other;
    other->Changed();
  }
  Commands().erase(command_);
  command_ = command;
  Commands()[command_] = this;
  Changed();
}

TMenuItem::~TMenuItem() {
  // Erased first, so that the number no longer leads to an item that is going away.
  Commands().erase(command_);
  while (!items_.empty()) {
    TMenuItem* c = items_.back();
    c->BeforeDestruction();
    delete c;   // removes itself from items_
  }
  if (parent_) parent_->Remove(this);
}

// Only a root item carries menu_, so the walk goes to the top. In a detached subtree menu_ is null
// there and nothing is told.
void TMenuItem::Changed() {
  const TMenuItem* root = this;
  while (root->parent_) root = root->parent_;
  if (root->menu_) root->menu_->ItemsChanged();
}

void TMenuItem::SetCaption(const std::string& c) { caption_ = c; Changed(); }
void TMenuItem::SetEnabled(bool e) { enabled_ = e; Changed(); }
void TMenuItem::SetVisible(bool v) { visible_ = v; Changed(); }
void TMenuItem::SetChecked(bool c) {
  // Siblings are unchecked through the field, not through SetChecked, so the whole switch reports
  // one change.
  if (c && RadioItem && parent_)
    for (TMenuItem* other : parent_->items_)
      if (other != this && other->RadioItem && other->GroupIndex == GroupIndex) other->checked_ = false;
  checked_ = c;
  Changed();
}

int TMenuItem::MenuIndex() const {
  if (!parent_) return -1;
  auto& sib = parent_->items_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item == this) return;
  if (item->parent_) item->parent_->Remove(item);
  // Clamped only after the item has left its old place, which may have been in this same list.
  // Adding A again to A, B, C asks for index 3; after the removal two items remain, so A goes in
  // at 2, giving B, C, A.
  index = std::max(0, std::min(index, Count()));
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  Changed();
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* c = items_.back();
    c->BeforeDestruction();
    delete c;
  }
}

TMenuItem* TMenuItem::AddItem(const std::string& caption, TNotifyEvent onClick) {
  auto* item = new TMenuItem(Owner());
  // Caption and handler are set directly, so the menu hears of the item once, complete, when Add
  // inserts it.
  item->caption_ = caption;
  item->OnClick = std::move(onClick);
  Add(item);
  return item;
}

TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (TMenuItem* i : items_)
    if (i->caption_ == caption) return i;
  return nullptr;
}

void TMenuItem::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

void TMenuItem::AppendTo(HMENU m) const {
  // Hidden items are left out altogether, so a position in the Win32 menu can differ from
  // MenuIndex.
  if (!visible_) return;
  if (caption_ == "-") {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    return;
  }
  UINT flags = MF_STRING | (enabled_ ? 0 : MF_GRAYED) | (checked_ ? MF_CHECKED : 0);
  if (!items_.empty()) {
    // The submenu belongs to m from here on: destroying m destroys it too.
    AppendMenuA(m, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(BuildPopup()), caption_.c_str());
  } else {
    AppendMenuA(m, flags, static_cast<UINT_PTR>(command_), caption_.c_str());
  }
  if (RadioItem) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    // The item just appended is the last one, so its position is the count less one. Its type is
    // read first so that the radio bit is added to the bits already there.
    GetMenuItemInfoA(m, static_cast<UINT>(GetMenuItemCount(m) - 1), TRUE, &info);
    info.fType |= MFT_RADIOCHECK;
    SetMenuItemInfoA(m, static_cast<UINT>(GetMenuItemCount(m) - 1), TRUE, &info);
  }
}

HMENU TMenuItem::BuildPopup() const {
  HMENU m = CreatePopupMenu();
  for (const TMenuItem* i : items_) i->AppendTo(m);
  return m;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) { Items->menu_ = this; }

TMenu::~TMenu() {
  // The items go with the menu's components, after this part of the menu:
  // they must not report their changes to it any more.
  Items->menu_ = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int x, int y) {
  // Runs before the menu is built, so the handler can still change the items to be shown.
  if (OnPopup) OnPopup(this);
  HWND owner = nullptr;
  if (auto* c = dynamic_cast<TControl*>(PopupComponent))
    if (TForm* f = c->ParentForm()) owner = f->Handle();
  // A shown form's own menu belongs to that form. The active window is only
  // a guess: on a busy machine it may still be the window active before, and
  // bringing that one forward for the menu would put it over the form.
  if (!owner)
    if (auto* c = dynamic_cast<TControl*>(Owner()))
      if (TForm* f = c->ParentForm())
        if (f->HandleAllocated() && IsWindowVisible(f->Handle())) owner = f->Handle();
  if (!owner) owner = GetActiveWindow();
  if (!owner && Application->MainForm()) owner = Application->MainForm()->Handle();
  if (!owner) owner = Application->Handle();
  HMENU m = Items->BuildPopup();
  // Without its owner in the foreground, a tracked popup does not close when the user clicks
  // outside it.
  SetForegroundWindow(owner);
  UINT cmd = 0;
  {
    ui::UiMenuTracking tracking(m);
    // TPM_RETURNCMD hands back the chosen number instead of posting WM_COMMAND; 0 means nothing
    // was chosen.
    cmd = static_cast<UINT>(
        TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr));
  }
  ui::UiPopupEnded(cmd != 0);
  PostMessageA(owner, WM_NULL, 0, 0);
  DestroyMenu(m);
  // Dispatched last: the handler may free this menu, and nothing here touches it afterwards.
  if (cmd) ui::DispatchMenuCommand(static_cast<int>(cmd));
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu() {
  if (form_) form_->SetMenu(nullptr);
  if (bar_) DestroyMenu(bar_);
}

void TMainMenu::AttachTo(TForm* f) {
  form_ = f;
  Rebuild();
}

// Ignores a form other than the attached one. The bar is kept in bar_ until the next Rebuild or
// the destructor.
void TMainMenu::DetachFrom(TForm* f) {
  if (form_ != f) return;
  if (f->HandleAllocated()) ::SetMenu(f->Handle(), nullptr);
  form_ = nullptr;
}

void TMainMenu::ItemsChanged() {
  if (form_) Rebuild();
}

void TMainMenu::Rebuild() {
  HMENU bar = CreateMenu();
  for (int i = 0; i < Items->Count(); ++i) Items->Items(i)->AppendTo(bar);
  if (form_ && form_->HandleAllocated()) {
    ::SetMenu(form_->Handle(), bar);
    DrawMenuBar(form_->Handle());
  }
  // SetMenu does not destroy the bar it replaces. The old one goes only now, when the window
  // already holds the new one.
  if (bar_) DestroyMenu(bar_);
  bar_ = bar;
}
