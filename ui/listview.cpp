/*
 * Keeps the columns, rows and texts of a list view in its own objects and mirrors them into the
 * Windows control while one exists. Setters store the value first and then send it on, so a list
 * can be filled before its window is made; HandleCreated then pushes the columns and after them
 * the rows. The user can change selection and check marks, so these are read from the window while
 * it exists and saved to the items in HandleDestroying. Objects and window are matched by
 * position, so both must keep the same order.
 */
#include "ui/listview.h"

#include "ui/textsource.h"

#include <algorithm>

// The texts of a row's columns after the first. Each change is reported to the item, which
// repaints the cell: text k stands in column k + 1. An index out of range is ignored or reads as
// empty, where the list box items throw.
class TSubItems : public TStrings {
 public:
  explicit TSubItems(TListItem* item) : item_(item) {}
  int Count() const override { return static_cast<int>(texts_.size()); }
  std::string Get(int i) const override { return i >= 0 && i < Count() ? texts_[static_cast<size_t>(i)] : std::string(); }
  void Put(int i, const std::string& s) override {
    if (i < 0 || i >= Count()) return;
    texts_[static_cast<size_t>(i)] = s;
    item_->SubItemChanged(i);
  }
  void* GetObject(int) const override { return nullptr; }
  void PutObject(int, void*) override {}
  void Insert(int i, const std::string& s) override {
    if (i < 0 || i > Count()) return;
    texts_.insert(texts_.begin() + i, s);
    // Each text from i on has moved one column to the right, so all of those cells are sent again.
    for (int k = i; k < Count(); ++k) item_->SubItemChanged(k);
  }
  void Delete(int i) override {
    if (i < 0 || i >= Count()) return;
    texts_.erase(texts_.begin() + i);
    // The loop runs one past the last text to blank the cell left over. Deleting text 0 of 3
    // leaves 2, and k goes 0, 1, 2; Get(2) gives an empty string, which clears the old last cell.
    for (int k = i; k <= Count(); ++k) item_->SubItemChanged(k);
  }
  void Clear() override {
    // The count is taken before clearing, as it tells how many cells have to be blanked.
    int n = Count();
    texts_.clear();
    for (int k = 0; k < n; ++k) item_->SubItemChanged(k);
  }

 private:
  TListItem* item_;
  std::vector<std::string> texts_;
};

// ---- columns

void TListColumn::SetCaptionId(const std::string& id) {
  captionId_ = id;
  SetCaption(ui::LoadText(id));
}

void TListColumn::SetCaption(const std::string& c) {
  caption_ = c;
  if (lv_->HandleAllocated()) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>(caption_.c_str());
    // The width goes along with the text because a longer caption may need a wider column, and a
    // shorter one lets it return to the width that was asked for.
    col.cx = lv_->ShownWidth(this);
    SendMessageA(lv_->Handle(), LVM_SETCOLUMNA, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&col));
  }
}

void TListColumn::SetWidth(int w) {
  width_ = w;
  if (lv_->HandleAllocated())
    SendMessageA(lv_->Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index()), lv_->ShownWidth(this));
}

// Found by comparing addresses, so a column's index follows from its place in the vector; -1 if it
// is not there.
int TListColumn::Index() const {
  auto& c = lv_->Columns->cols_;
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i].get() == this) return static_cast<int>(i);
  return -1;
}

TListColumn* TListColumns::Add() {
  cols_.emplace_back(new TListColumn(lv_));
  if (lv_->HandleAllocated()) {
    lv_->PushColumn(Count() - 1);
    // The window keeps no text for a column it does not have: fill it in now.
    if (Count() > 1)
      for (int i = 0; i < lv_->Items->Count(); ++i) lv_->PushText(i, Count() - 1);
  }
  return cols_.back().get();
}

void TListColumns::Clear() {
  // Deleted from the last to the first, so that the indexes of the columns still to go do not
  // shift.
  if (lv_->HandleAllocated())
    for (int i = Count() - 1; i >= 0; --i) SendMessageA(lv_->Handle(), LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0);
  cols_.clear();
}

// ---- items

TListItem::TListItem(TListView* lv) : SubItems(new TSubItems(this)), lv_(lv) {}

TListItem::~TListItem() { delete SubItems; }

void TListItem::SetCaption(const std::string& c) {
  caption_ = c;
  if (lv_->HandleAllocated()) lv_->PushText(Index(), 0);
}

void TListItem::SubItemChanged(int sub) {
  if (lv_->HandleAllocated()) lv_->PushText(Index(), sub + 1);
}

int TListItem::Index() const {
  auto& v = lv_->Items->items_;
  // Rows are mostly filled at the end: a list of thousands fills in linear time.
  if (!v.empty() && v.back() == this) return static_cast<int>(v.size() - 1);
  auto it = std::find(v.begin(), v.end(), this);
  // -1 stands for an item that is not in the list; PushText ignores that index.
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

bool TListItem::Selected() const {
  if (lv_->HandleAllocated())
    return SendMessageA(lv_->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_SELECTED) != 0;
  return selected_;
}

void TListItem::SetSelected(bool s) {
  selected_ = s;
  if (lv_->HandleAllocated()) {
    LVITEMA it{};
    // Selecting moves the focus to the row as well. Deselecting leaves the focus bit out of the
    // mask, so the row keeps the focus if it has it.
    it.stateMask = LVIS_SELECTED | (s ? LVIS_FOCUSED : 0);
    it.state = s ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
    SendMessageA(lv_->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
  }
}

bool TListItem::Checked() const {
  if (lv_->HandleAllocated()) {
    LRESULT st = SendMessageA(lv_->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_STATEIMAGEMASK);
    // The check mark is a state image number kept in bits 12 to 15: 1 is unchecked and 2 is
    // checked, so a checked row gives 0x2000 >> 12 = 2.
    return ((st & LVIS_STATEIMAGEMASK) >> 12) == 2;
  }
  return checked_;
}

void TListItem::SetChecked(bool c) {
  checked_ = c;
  if (lv_->HandleAllocated()) {
    LVITEMA it{};
    it.stateMask = LVIS_STATEIMAGEMASK;
    it.state = INDEXTOSTATEIMAGEMASK(c ? 2 : 1);
    SendMessageA(lv_->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
  }
}

void TListItem::Delete() { lv_->Items->Delete(Index()); }

void TListItem::MakeVisible() {
  if (lv_->HandleAllocated()) SendMessageA(lv_->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), FALSE);
}

TListItems::~TListItems() {
  for (TListItem* i : items_) delete i;
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  // An index out of range is pulled to the nearest end: with 3 rows, -5 inserts at 0 and 10 at 3.
  index = std::max(0, std::min(index, Count()));
  auto* item = new TListItem(lv_);
  items_.insert(items_.begin() + index, item);
  // Comes after the insertion into items_, because PushItem looks the item up there by its index.
  if (lv_->HandleAllocated()) lv_->PushItem(index);
  return item;
}

void TListItems::Delete(int i) {
  if (i < 0 || i >= Count()) return;
  // The window's row goes while the item is still alive and in items_, so a notification sent
  // meanwhile does not meet a freed item.
  if (lv_->HandleAllocated()) SendMessageA(lv_->Handle(), LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
  TListItem* item = items_[static_cast<size_t>(i)];
  items_.erase(items_.begin() + i);
  delete item;
}

void TListItems::Clear() {
  if (lv_->HandleAllocated()) SendMessageA(lv_->Handle(), LVM_DELETEALLITEMS, 0, 0);
  for (TListItem* i : items_) delete i;
  items_.clear();
}

void TListItems::BeginUpdate() {
  // Calls may be nested: only the outermost pair switches drawing off and on. Two begins and two
  // ends count 1, 2, 1, 0, and the list is redrawn at the 0.
  if (updating_++ == 0 && lv_->HandleAllocated()) SendMessageA(lv_->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0 && lv_->HandleAllocated()) {
    SendMessageA(lv_->Handle(), WM_SETREDRAW, TRUE, 0);
    lv_->Invalidate();
  }
}

// ---- view

TListView::TListView(TComponent* AOwner)
    : TControl(AOwner), Columns(new TListColumns(this)), Items(new TListItems(this)) {
  width_ = 250;
  height_ = 150;
  color_ = clWindow;
  tabStop_ = true;
  clicksByNotify_ = true;
}

TListView::~TListView() {
  // The items go before the window, which would otherwise report each deletion.
  if (hwnd_) SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0);
  delete Items;
  delete Columns;
}

void TListView::GetCreateParams(CreateParams& p) {
  p.className = WC_LISTVIEWA;
  DWORD view = ViewStyle == vsReport ? LVS_REPORT : ViewStyle == vsList ? LVS_LIST
               : ViewStyle == vsSmallIcon ? LVS_SMALLICON : LVS_ICON;
  // These flags are read here only once for each window. With LVS_SHAREIMAGELISTS the control
  // leaves its image lists alone when it is destroyed.
  p.style = view | LVS_SHAREIMAGELISTS | (MultiSelect ? 0 : LVS_SINGLESEL) | (HideSelection ? 0 : LVS_SHOWSELALWAYS) |
            (ReadOnly ? 0 : LVS_EDITLABELS) | (ShowColumnHeaders ? 0 : LVS_NOCOLUMNHEADER);
  p.exStyle = WS_EX_CLIENTEDGE;
}

void TListView::HandleCreated() {
  DWORD ex = (RowSelect ? LVS_EX_FULLROWSELECT : 0) | (GridLines ? LVS_EX_GRIDLINES : 0) |
             (Checkboxes ? LVS_EX_CHECKBOXES : 0);
  // The first value is the mask of styles to change and the second their new state, so a style
  // that is not wanted is switched off too. Check boxes must be on before rows are pushed with
  // their marks.
  SendMessageA(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, ex | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES, ex);
  SendMessageA(hwnd_, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(color_)));
  SendMessageA(hwnd_, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(color_)));
  for (int i = 0; i < Columns->Count(); ++i) PushColumn(i);
  for (int i = 0; i < Items->Count(); ++i) PushItem(i);
}

// A list that takes the focus shows where it stands: with no row focused,
// the first takes the focus cue (not the selection, which the program acts on).
void TListView::WndProc(TMessage& m) {
  if (m.Msg == WM_SETFOCUS && hwnd_ && SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0) > 0 &&
      SendMessageA(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) < 0) {
    LVITEMA item{};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    SendMessageA(hwnd_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  }
  TControl::WndProc(m);
}

void TListView::HandleDestroying() {
  for (TListItem* i : Items->items_) {
    // Only what the user can change by selecting and ticking is fetched. PushItem applies it again
    // if another window is made.
    i->selected_ = i->Selected();
    if (Checkboxes) i->checked_ = i->Checked();
  }
}

// A column is at least as wide as its header's text, in any language: the
// header paints the text inside a margin of three edges on either side and
// cuts what is longer. A column of no width stays hidden.
int TListView::ShownWidth(const TListColumn* c) const {
  // The stored width is used as it is when the column is hidden, when there is no window to
  // measure with, or when no header text shows.
  if (c->width_ <= 0 || !hwnd_ || c->caption_.empty() || !ShowColumnHeaders) return c->width_;
  HWND header = reinterpret_cast<HWND>(SendMessageA(hwnd_, LVM_GETHEADER, 0, 0));
  HDC dc = GetDC(header ? header : hwnd_);
  if (!dc) return c->width_;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(header ? header : hwnd_, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0x7FFF, 0};
  DrawTextA(dc, c->caption_.c_str(), static_cast<int>(c->caption_.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(header ? header : hwnd_, dc);
  // For example, with an edge of 2 pixels the margins take 12: a text of 70 pixels gives 82 for a
  // stored width of 50, while a stored width of 100 stays 100. width_ itself is not changed.
  return std::max(c->width_, static_cast<int>(r.right - r.left) + 6 * GetSystemMetrics(SM_CXEDGE));
}

void TListView::PushColumn(int i) {
  TListColumn* c = Columns->Items(i);
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  col.pszText = const_cast<char*>(c->caption_.c_str());
  col.cx = ShownWidth(c);
  col.iSubItem = i;
  SendMessageA(hwnd_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
}

void TListView::PushItem(int i) {
  TListItem* item = Items->Item(i);
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = i;
  it.pszText = const_cast<char*>(item->caption_.c_str());
  it.lParam = reinterpret_cast<LPARAM>(item);
  SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  // The insert message sets the text of the first column only, so the others follow one by one.
  for (int s = 0; s < item->SubItems->Count(); ++s) PushText(i, s + 1);
  if (item->selected_) item->SetSelected(true);
  if (Checkboxes && item->checked_) item->SetChecked(true);
}

void TListView::PushText(int i, int sub) {
  if (i < 0) return;
  TListItem* item = Items->Item(i);
  // Column 0 is the caption and column n is sub-item n - 1. The local string lives until
  // SendMessage returns.
  std::string text = sub == 0 ? item->caption_ : item->SubItems->Get(sub - 1);
  LVITEMA it{};
  it.iSubItem = sub;
  it.pszText = const_cast<char*>(text.c_str());
  SendMessageA(hwnd_, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
}

TListItem* TListView::Selected() const {
  if (hwnd_) {
    // The search starts at -1, that is before the first row, so row 0 can be found too.
    LRESULT i = SendMessageA(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    return i >= 0 && i < Items->Count() ? Items->Item(static_cast<int>(i)) : nullptr;
  }
  for (TListItem* i : Items->items_)
    if (i->selected_) return i;
  return nullptr;
}

void TListView::SetSelected(TListItem* item) {
  // Clearing first leaves this item as the only one selected, even where MultiSelect is on.
  ClearSelection();
  if (item) item->SetSelected(true);
}

int TListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->Index() : -1;
}

void TListView::SetItemIndex(int i) { SetSelected(i >= 0 && i < Items->Count() ? Items->Item(i) : nullptr); }

int TListView::SelCount() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, LVM_GETSELECTEDCOUNT, 0, 0));
  return static_cast<int>(std::count_if(Items->items_.begin(), Items->items_.end(),
                                        [](TListItem* i) { return i->selected_; }));
}

void TListView::ClearSelection() {
  for (TListItem* i : Items->items_) i->selected_ = false;
  if (hwnd_) {
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED;
    it.state = 0;
    // Index -1 applies the change to all rows in one message. The mask holds only the selection,
    // so the focus stays where it is.
    SendMessageA(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
  }
}

bool TListView::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  result = 0;
  switch (hdr->code) {
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      // An index outside the list, such as the -1 of a change to all rows, has no single item to
      // report and ends here.
      if (nm->iItem < 0 || nm->iItem >= Items->Count() || !(nm->uChanged & LVIF_STATE)) return true;
      TListItem* item = Items->Item(nm->iItem);
      // The exclusive or keeps the bits that changed, so moving the focus or ticking a box does
      // not raise OnSelectItem. From focused (1) to focused and selected (3) gives 2, the
      // selection bit.
      if ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) {
        item->selected_ = (nm->uNewState & LVIS_SELECTED) != 0;
        if (OnSelectItem) OnSelectItem(this, item, item->selected_);
      }
      return true;
    }
    case LVN_COLUMNCLICK: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      if (OnColumnClick && nm->iSubItem >= 0 && nm->iSubItem < Columns->Count())
        OnColumnClick(this, Columns->Items(nm->iSubItem));
      return true;
    }
    default:
      return TControl::NotifyNotify(hdr, result);
  }
}
