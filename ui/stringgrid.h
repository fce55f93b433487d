// A grid of text cells with fixed header rows and columns, a selected cell
// and an in-place editor for the cells the program lets be edited.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/customcontrol.h"
#include "ui/edit.h"

namespace ui {

// Asked of a grid by a test driver in another process (wParam the question):
// 0 the row count, 1 the column count, 2 the cell at lParam = MAKELPARAM(col,
// row) copied into the grid's window text, 3 the edited cell as
// MAKELRESULT(col, row) or -1, 4 the centre of the cell at lParam as
// MAKELRESULT(x, y) in client coordinates.
constexpr char kStringGridMessage[] = "KxStringGrid";
inline UINT StringGridMessage() {
  static const UINT message = RegisterWindowMessageA(kStringGridMessage);
  return message;
}

}  // namespace ui

class TStringGrid : public TCustomControl {
 public:
  explicit TStringGrid(TComponent* AOwner);

  int ColCount() const { return cols_; }
  void SetColCount(int n);
  int RowCount() const { return rows_; }
  void SetRowCount(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int DefaultRowHeight() const { return rowHeight_; }
  void SetDefaultRowHeight(int h);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);

  // Cells outside the grid read as "" and ignore writes. Writing the edited
  // cell puts the text into the editor too.
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

  int Col() const { return col_; }
  int Row() const { return row_; }
  // Selects a cell that is not fixed when OnSelectCell allows it; the editor
  // follows the selection while editing is on.
  void SelectCell(int col, int row);

  // Editing on: the selected cell shows its in-place editor.
  bool Editing() const { return editing_; }
  void SetEditing(bool on);
  bool EditorMode() const;
  TEdit* InplaceEditor() const { return editor_; }
  // Posts a press and release of a key to the editor (caret moves and the like).
  void PostEditorKey(WORD vk);

  std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> OnSelectCell;
  // The editor's text changed (already stored in the cell).
  std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)> OnSetEditText;

 protected:
  void Paint() override;
  void WndProc(TMessage& m) override;

 private:
  TRect CellRect(int col, int row) const;
  bool CellAt(int x, int y, int* col, int* row) const;
  void ShowEditor();
  void HideEditor();
  void EditorChanged();
  void Resize(int cols, int rows);

  int cols_ = 5, rows_ = 5, fixedRows_ = 1, fixedCols_ = 1, rowHeight_ = 24;
  int col_ = 1, row_ = 1;
  bool editing_ = false;
  bool updating_ = false;
  std::vector<int> widths_;
  std::vector<std::vector<std::string>> cells_;  // [row][col]
  TEdit* editor_ = nullptr;
};
