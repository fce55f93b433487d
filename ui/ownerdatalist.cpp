/*
 * Runs a list view in virtual mode: the window knows a row count and the selection, and asks
 * through notifications for each text it is about to draw. Those questions go to CellText, and
 * selection changes go to OnSelectItem. The count is kept here as well, so one set before the
 * window exists is sent when it is made.
 */
#include "ui/ownerdatalist.h"

#include <commctrl.h>

void TOwnerDataListView::SetRowCount(int rows) {
  rows_ = rows < 0 ? 0 : rows;
  if (!HandleAllocated()) return;
  SendMessageA(Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(rows_), 0);
  // The texts may have changed even when the count has not, so the rows are drawn again.
  Invalidate();
}

std::vector<int> TOwnerDataListView::SelectedRows() {
  std::vector<int> rows;
  if (!HandleAllocated()) return rows;
  // A search from -1 finds the first selected row and each later one starts after the last hit, so
  // the rows come out in ascending order.
  for (LRESULT i = SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED); i >= 0;
       i = SendMessageA(Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

void TOwnerDataListView::SelectOnly(const std::vector<int>& rows) {
  if (!HandleAllocated()) return;
  LVITEMA off{};
  off.stateMask = LVIS_SELECTED;
  // Index -1 addresses every row at once; a zero state under this mask clears the selection and
  // leaves the focus alone.
  SendMessageA(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&off));
  for (int r : rows) {
    LVITEMA on{};
    on.stateMask = on.state = LVIS_SELECTED;
    SendMessageA(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&on));
  }
}

void TOwnerDataListView::GetCreateParams(CreateParams& p) {
  TListView::GetCreateParams(p);
  // This style has to be there when the window is created; it cannot be switched on later.
  p.style |= LVS_OWNERDATA;
}

void TOwnerDataListView::HandleCreated() {
  TListView::HandleCreated();
  SendMessageA(Handle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(rows_), 0);
}

bool TOwnerDataListView::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  result = 0;
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      LVITEMA& it = reinterpret_cast<NMLVDISPINFOA*>(hdr)->item;
      if (!(it.mask & LVIF_TEXT) || !it.pszText || it.cchTextMax <= 0 || !CellText) return true;
      text_ = CellText(it.iItem, it.iSubItem);
      // Cuts the text to fit and always ends it: with room for 4, "abcdef" becomes "abc".
      lstrcpynA(it.pszText, text_.c_str(), it.cchTextMax);
      return true;
    }
    case LVN_GETDISPINFOW: {
      LVITEMW& it = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item;
      if (!(it.mask & LVIF_TEXT) || !it.pszText || it.cchTextMax <= 0 || !CellText) return true;
      text_ = CellText(it.iItem, it.iSubItem);
      // Returns 0 when the text does not fit, leaving it without an end, so the last place is made
      // the terminator.
      if (!MultiByteToWideChar(CP_ACP, 0, text_.c_str(), -1, it.pszText, it.cchTextMax))
        it.pszText[it.cchTextMax - 1] = L'\0';
      return true;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // The exclusive or keeps only bits that changed, so a mere move of the focus is not
      // reported.
      if ((nm->uChanged & LVIF_STATE) && ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && OnSelectItem)
        OnSelectItem(this, nullptr, (nm->uNewState & LVIS_SELECTED) != 0);
      return true;
    }
    // In a virtual list a range selected at once, as with Shift, comes as this one message instead
    // of one for each row.
    case LVN_ODSTATECHANGED: {
      auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(hdr);
      if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && OnSelectItem)
        OnSelectItem(this, nullptr, (nm->uNewState & LVIS_SELECTED) != 0);
      return true;
    }
    default:
      return TListView::NotifyNotify(hdr, result);
  }
}
