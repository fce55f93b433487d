// A report list that holds only its row count and asks for a cell's text when
// it shows it: tens of thousands of rows without a window item each.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/listview.h"

class TOwnerDataListView : public TListView {
 public:
  explicit TOwnerDataListView(TComponent* owner) : TListView(owner) {}
  // The text of a cell; rows and columns count from 0.
  std::function<std::string(int row, int column)> CellText;

  void SetRowCount(int rows);
  std::vector<int> SelectedRows();
  // Selects exactly these rows.
  void SelectOnly(const std::vector<int>& rows);

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  // Answers the list's questions for texts; a change of selection, of one row
  // or of a range, goes to OnSelectItem without an item.
  bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;

 private:
  int rows_ = 0;
  std::string text_;
};
