/*
 * Wraps the Windows list box. Items and selection live in this object until the window is made,
 * then in the window, and are copied back when it goes, so they carry over to a new window.
 */
#include "ui/listbox.h"

namespace {
// The values must stand in the field order of TListMessages, since they are matched by position.
const TListMessages kListMessages{LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING, LB_GETTEXT,     LB_GETTEXTLEN,
                                  LB_GETCOUNT,    LB_SETITEMDATA,  LB_GETITEMDATA,  LB_RESETCONTENT};
}

TListBox::TListBox(TComponent* AOwner)
    : TControl(AOwner), Items(items_ = new TListControlItems(this, kListMessages)) {
  width_ = 121;
  height_ = 97;
  color_ = clWindow;
  tabStop_ = true;
}

TListBox::~TListBox() { delete items_; }

void TListBox::GetCreateParams(CreateParams& p) {
  p.className = "LISTBOX";
  p.style = WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | (Sorted ? LBS_SORT : 0);
  p.exStyle = WS_EX_CLIENTEDGE;
}

void TListBox::HandleCreated() {
  items_->PushToWindow(hwnd_);
  // The items must be in before this: an index can only be selected once its row exists, and -1
  // selects nothing.
  SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

void TListBox::HandleDestroying() {
  itemIndex_ = ItemIndex();
  items_->PullFromWindow(hwnd_);
}

int TListBox::ItemIndex() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, LB_GETCURSEL, 0, 0));
  return itemIndex_;
}

void TListBox::SetItemIndex(int i) {
  itemIndex_ = i;
  if (hwnd_) SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

bool TListBox::CommandNotify(WORD code) {
  if (code == LBN_SELCHANGE) {
    Click();
    return true;
  }
  return false;
}
