// Combo box: drop-down list with or without typing.
#pragma once
#include "ui/control.h"
#include "ui/listitems.h"

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* const Items;
  // -1: nothing chosen. Setting it from code raises no event.
  int ItemIndex() const;
  void SetItemIndex(int i);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);   // before the window exists
  int DropDownCount = 8;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  bool Sorted = false;
  void SetBounds(int left, int top, int width, int height) override;

  // A choice from the list raises OnClick, then OnSelect (OnChange when no
  // OnSelect is set); typing raises OnChange.
  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void CreateHandle() override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool CommandNotify(WORD code) override;

 private:
  int DropHeight() const;
  TListControlItems* items_;
  TComboBoxStyle style_ = csDropDown;
  int itemIndex_ = -1;
  int maxLength_ = 0;
};
