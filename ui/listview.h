// List view, mainly in report style: columns, rows with sub-items, selection.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ui/control.h"

class TListView;
class TListItems;

// A column of a list view, made only through TListColumns::Add. It refers back to its view without
// owning it, and can be set up before the window exists.
class TListColumn : public TObject {
 public:
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  // The caption from a text id of the program's section, read again by the
  // form whenever the language changes.
  void SetCaptionId(const std::string& id);
  const std::string& CaptionId() const { return captionId_; }
  // The width that was asked for; the shown column may be wider to fit its caption.
  int Width() const { return width_; }
  void SetWidth(int w);
  int Index() const;

 private:
  friend class TListColumns;
  friend class TListView;
  explicit TListColumn(TListView* lv) : lv_(lv) {}
  TListView* lv_;
  std::string caption_, captionId_;
  int width_ = 50;
};

// Owns the columns in window order. Add hands out a plain pointer that is valid until Clear or the
// end of the view.
class TListColumns {
 public:
  explicit TListColumns(TListView* lv) : lv_(lv) {}
  TListColumn* Add();
  int Count() const { return static_cast<int>(cols_.size()); }
  // Throws std::out_of_range for a bad index, unlike TListItems::Delete, which ignores one.
  TListColumn* Items(int i) const { return cols_.at(static_cast<size_t>(i)).get(); }
  void Clear();

 private:
  friend class TListColumn;
  friend class TListView;
  TListView* lv_;
  std::vector<std::unique_ptr<TListColumn>> cols_;
};

// A row of a list view, made by TListItems and freed by it on Delete, Clear or the end of the
// view, so pointers to it must not be kept beyond that.
class TListItem : public TObject {
 public:
  ~TListItem() override;
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);
  // Texts of the columns after the first.
  TStrings* const SubItems;
  // For the caller's use: the item neither reads nor frees it.
  void* Data = nullptr;
  int Index() const;
  bool Selected() const;
  void SetSelected(bool s);
  bool Checked() const;
  void SetChecked(bool c);
  void Delete();   // removes and frees the item
  void MakeVisible();
  TListView* ListView() const { return lv_; }

 private:
  friend class TListItems;
  friend class TListView;
  friend class TSubItems;
  explicit TListItem(TListView* lv);
  void SubItemChanged(int sub);
  TListView* lv_;
  std::string caption_;
  // Stand in for the window's state while there is none. With a window, Selected() and Checked()
  // ask the window instead.
  bool selected_ = false, checked_ = false;
};

// Owns the rows through plain pointers, in the order of the window's rows. Add and Insert return a
// row that is already in the list, so texts set on it afterwards go straight to the window if
// there is one.
class TListItems {
 public:
  explicit TListItems(TListView* lv) : lv_(lv) {}
  ~TListItems();
  TListItem* Add();
  TListItem* Insert(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int i) const { return items_.at(static_cast<size_t>(i)); }
  TListItem* operator[](int i) const { return Item(i); }
  void Delete(int i);
  void Clear();
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TListItem;
  friend class TListView;
  TListView* lv_;
  std::vector<TListItem*> items_;
  // Depth of nested BeginUpdate calls; each needs its EndUpdate, or the list stays undrawn.
  int updating_ = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView : public TControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;
  TListColumns* const Columns;
  TListItems* const Items;
  TViewStyle ViewStyle = vsReport;   // before the window exists
  // This and the flags below are put into effect when the window is created, so set them before
  // then, as with ViewStyle.
  bool RowSelect = true;
  bool GridLines = false;
  bool MultiSelect = false;
  bool ReadOnly = true;
  bool HideSelection = false;
  bool Checkboxes = false;
  bool ShowColumnHeaders = true;

  TListItem* Selected() const;   // the first selected item
  void SetSelected(TListItem* item);   // null clears the selection
  int ItemIndex() const;
  void SetItemIndex(int i);
  int SelCount() const;
  void ClearSelection();

  // Called for each row whose selection changes, so moving from one row to another can call it
  // twice: once for the row left and once for the row taken.
  std::function<void(TObject* Sender, TListItem* Item, bool Selected)> OnSelectItem;
  std::function<void(TObject* Sender, TListColumn* Column)> OnColumnClick;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;
  void WndProc(TMessage& m) override;

 private:
  friend class TListColumn;
  friend class TListColumns;
  friend class TListItem;
  friend class TListItems;
  int ShownWidth(const TListColumn* c) const;
  void PushColumn(int i);
  void PushItem(int i);
  // sub is the column: 0 for the caption, 1 and up for the sub-items. Needs a window.
  void PushText(int i, int sub);
  TListItem* ItemFromLParam(LPARAM l) const;
};
