// Menus: items with OnClick, popup menus and a form's main menu.
#pragma once
#include <string>
#include <vector>

#include "ui/classes.h"

class TMenu;
class TForm;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  // Frees its sub-items too.
  ~TMenuItem() override;

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& c);   // "-" makes a separator
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool c);
  std::string Hint;
  // A radio item shows its check as a dot; checking one unchecks the other
  // radio items of the same GroupIndex under the same parent.
  bool RadioItem = false;
  int GroupIndex = 0;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);   // detaches without freeing
  void Clear();                   // frees every sub-item
  // Creates a sub-item owned by this item's owner.
  TMenuItem* AddItem(const std::string& caption, TNotifyEvent onClick = nullptr);
  TMenuItem* Find(const std::string& caption) const;

  // The command number that WM_COMMAND carries for this item.
  int Command() const { return command_; }
  // A fixed command (a frame's menu and tool bar share 32771.., 57664..);
  // an item that held it takes a new automatic one.
  void SetCommand(int command);
  TNotifyEvent OnClick;
  void Click();

  HMENU BuildPopup() const;   // a new menu of the visible sub-items; the caller destroys it

 private:
  friend class TMenu;
  friend class TMainMenu;
  void Changed();
  void AppendTo(HMENU m) const;
  std::string caption_;
  bool enabled_ = true, visible_ = true, checked_ = false;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;   // set on the root item of a menu
  int command_;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* const Items;   // the root; its sub-items are the menu

 protected:
  friend class TMenuItem;
  virtual void ItemsChanged() {}
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  // Shows the menu at a screen point and runs the chosen item's OnClick.
  void Popup(int x, int y);
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  HMENU Handle() const { return bar_; }
  // Used by TForm::SetMenu.
  void AttachTo(TForm* f);
  void DetachFrom(TForm* f);

 protected:
  void ItemsChanged() override;

 private:
  void Rebuild();
  TForm* form_ = nullptr;
  HMENU bar_ = nullptr;
};

namespace ui {
// Runs the OnClick of the item with this command; false when there is none.
bool DispatchMenuCommand(int command);
}  // namespace ui
