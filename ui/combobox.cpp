/*
 * Wraps the system combo box. Items, choice and text limit can be set before the window exists:
 * HandleCreated sends them in, the items first so that the index has a row to select.
 * HandleDestroying takes the items and the choice back out. Notifications from the window arrive
 * in CommandNotify, which raises the events.
 */
#include "ui/combobox.h"

namespace {
const TListMessages kComboMessages{CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING,
                                   CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETCOUNT,
                                   CB_SETITEMDATA,  CB_GETITEMDATA,  CB_RESETCONTENT};
}

TComboBox::TComboBox(TComponent* AOwner)
    : TControl(AOwner), Items(items_ = new TListControlItems(this, kComboMessages)) {
  width_ = 145;
  height_ = 21;
  color_ = clWindow;
  tabStop_ = true;
}

TComboBox::~TComboBox() { delete items_; }

void TComboBox::GetCreateParams(CreateParams& p) {
  p.className = "COMBOBOX";
  p.style = WS_VSCROLL | CBS_AUTOHSCROLL | (Sorted ? CBS_SORT : 0) |
            (style_ == csDropDownList ? CBS_DROPDOWNLIST : style_ == csSimple ? CBS_SIMPLE : CBS_DROPDOWN);
}

// The default 8 rows give 8 * 16 + 4 = 132 pixels on top of the closed height.
int TComboBox::DropHeight() const { return style_ == csSimple ? 0 : DropDownCount * 16 + 4; }

void TComboBox::CreateHandle() {
  // The window's height includes the open list; the control's is the closed one.
  height_ += DropHeight();
  TControl::CreateHandle();
  // Without a window the added part comes off again; with one, the base has read height_ back from
  // it.
  if (!hwnd_) height_ -= DropHeight();
}

void TComboBox::SetBounds(int left, int top, int width, int height) {
  if (hwnd_) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height + DropHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  TControl::SetBounds(left, top, width, height);
}

void TComboBox::HandleCreated() {
  items_->PushToWindow(hwnd_);
  SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  if (maxLength_) SendMessageA(hwnd_, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TComboBox::HandleDestroying() {
  // ItemIndex asks the window, so this must run while hwnd_ is still set, as Detach arranges.
  itemIndex_ = ItemIndex();
  items_->PullFromWindow(hwnd_);
}

int TComboBox::ItemIndex() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
  return itemIndex_;
}

void TComboBox::SetItemIndex(int i) {
  itemIndex_ = i;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so no event follows.
  if (hwnd_) SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TComboBox::SetStyle(TComboBoxStyle s) { style_ = s; }

void TComboBox::SetMaxLength(int n) {
  maxLength_ = n;
  if (hwnd_) SendMessageA(hwnd_, CB_LIMITTEXT, static_cast<WPARAM>(n), 0);
}

bool TComboBox::CommandNotify(WORD code) {
  switch (code) {
    case CBN_SELCHANGE:
      Click();
      if (OnSelect) OnSelect(this);
      else if (OnChange) OnChange(this);
      return true;
    case CBN_EDITCHANGE:
      if (OnChange) OnChange(this);
      return true;
    case CBN_DROPDOWN:
      if (OnDropDown) OnDropDown(this);
      return true;
    case CBN_CLOSEUP:
      if (OnCloseUp) OnCloseUp(this);
      return true;
    default:
      return false;
  }
}
