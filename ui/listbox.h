// List box.
#pragma once
#include "ui/control.h"
#include "ui/listitems.h"

class TListBox : public TControl {
 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;
  TStrings* const Items;
  int ItemIndex() const;
  void SetItemIndex(int i);
  // Read when the window is created, so set it before then.
  bool Sorted = false;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool CommandNotify(WORD code) override;

 private:
  TListControlItems* items_;
  // Stands for the selection only while there is no window; -1 means none is selected.
  int itemIndex_ = -1;
};
