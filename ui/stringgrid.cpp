/*
 * Keeps the cell texts in memory, paints them and lays one TEdit over the selected cell while
 * editing is on. Clicks and arrow keys reach SelectCell through WndProc; it asks OnSelectCell,
 * hides the editor when the cell changes and shows it over the new one. Typing flows back from the
 * editor through EditorChanged into cells_ and on to OnSetEditText. updating_ marks text the grid
 * itself puts into the editor, so that it isn't taken for typing. Code that indexes cells_ and
 * widths_ relies on Resize keeping both in step with cols_ and rows_.
 */
#include "ui/stringgrid.h"

#include <windowsx.h>

#include <algorithm>

TStringGrid::TStringGrid(TComponent* AOwner) : TCustomControl(AOwner, "TStringGrid") {
  color_ = clWindow;
  tabStop_ = true;
  // Gives widths_ and cells_ the size the default counts already claim; until then both are empty.
  Resize(cols_, rows_);
}

// Holds both counts to at least 1 and keeps the widths and texts that still fit; what lies beyond
// a smaller count is lost. The fixed counts drop below the totals, so one selectable cell remains.
// Cutting 5 rows to 3 with row 4 selected hides the editor and selects row 2.
void TStringGrid::Resize(int cols, int rows) {
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
  widths_.resize(static_cast<size_t>(cols_), 64);
  cells_.resize(static_cast<size_t>(rows_));
  for (auto& row : cells_) row.resize(static_cast<size_t>(cols_));
  fixedRows_ = std::min(fixedRows_, rows_ - 1);
  fixedCols_ = std::min(fixedCols_, cols_ - 1);
  if (col_ >= cols_ || row_ >= rows_) {
    HideEditor();
    col_ = std::min(std::max(col_, fixedCols_), cols_ - 1);
    row_ = std::min(std::max(row_, fixedRows_), rows_ - 1);
  }
  Invalidate();
}

void TStringGrid::SetColCount(int n) { Resize(n, rows_); }
void TStringGrid::SetRowCount(int n) { Resize(cols_, n); }

void TStringGrid::SetFixedRows(int n) {
  // One row stays selectable: with 5 rows, 9 becomes 4, and a selection above that moves down to
  // row 4.
  fixedRows_ = std::min(std::max(n, 0), rows_ - 1);
  row_ = std::max(row_, fixedRows_);
  Invalidate();
}

void TStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::min(std::max(n, 0), cols_ - 1);
  col_ = std::max(col_, fixedCols_);
  Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int h) {
  rowHeight_ = std::max(h, 1);
  Invalidate();
}

int TStringGrid::ColWidth(int col) const { return col >= 0 && col < cols_ ? widths_[static_cast<size_t>(col)] : 0; }

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= cols_) return;
  widths_[static_cast<size_t>(col)] = std::max(width, 0);
  Invalidate();
}

std::string TStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return "";
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= cols_ || row < 0 || row >= rows_) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
  // Equal text leaves the editor alone, which keeps the caret where the user has it.
  if (EditorMode() && col == col_ && row == row_ && editor_->Text() != text) {
    // The program rewrites what is being typed (a mask): the editor shows it
    // without raising the change again.
    const bool was = updating_;
    updating_ = true;
    editor_->SetText(text);
    // Typing goes on after what was rewritten, even before a posted key
    // moves the caret.
    editor_->SetSelStart(static_cast<int>(text.size()));
    // Puts the former value back instead of false, so a call made while the flag was already set
    // leaves it set.
    updating_ = was;
  }
  Invalidate();
}

// A line one pixel wide follows each column and row. With widths of 64 and a height of 24, cell
// (2, 1) starts at x = 130, y = 25 and ends at 194, 49. The column isn't checked here, so callers
// pass one inside the grid.
TRect TStringGrid::CellRect(int col, int row) const {
  int x = 0;
  for (int c = 0; c < col; ++c) x += widths_[static_cast<size_t>(c)] + 1;
  const int y = row * (rowHeight_ + 1);
  return TRect(x, y, x + widths_[static_cast<size_t>(col)], y + rowHeight_);
}

// The inverse of CellRect, with the line after a cell counted as part of it: at width 64, x = 64
// is still column 0 and x = 65 is column 1. On false, col and row are left unset.
bool TStringGrid::CellAt(int x, int y, int* col, int* row) const {
  if (x < 0 || y < 0) return false;
  const int r = y / (rowHeight_ + 1);
  if (r >= rows_) return false;
  int left = 0;
  for (int c = 0; c < cols_; ++c) {
    const int right = left + widths_[static_cast<size_t>(c)] + 1;
    if (x < right) {
      *col = c;
      *row = r;
      return true;
    }
    left = right;
  }
  return false;
}

void TStringGrid::SelectCell(int col, int row) {
  // Fixed and outside cells are dropped silently, which also stops the arrow keys at the edges,
  // since they pass row or column plus or minus one unchecked.
  if (col < fixedCols_ || col >= cols_ || row < fixedRows_ || row >= rows_) return;
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, col, row, can);
  if (!can) return;
  if (col != col_ || row != row_) HideEditor();
  col_ = col;
  row_ = row;
  Invalidate();
  // Also runs when the cell was already selected, so clicking it brings a hidden editor back.
  if (editing_) ShowEditor();
}

void TStringGrid::SetEditing(bool on) {
  editing_ = on;
  if (!on) HideEditor();
}

bool TStringGrid::EditorMode() const { return editor_ && editor_->Visible(); }

// The editor is made on first use and then only moved, refilled, shown and hidden.
void TStringGrid::ShowEditor() {
  if (!editor_) {
    editor_ = new TEdit(this);
    editor_->SetParent(this);
    editor_->OnChange = [this](TObject*) { EditorChanged(); };
    editor_->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
      // Up and Down leave the cell even while typing; Left and Right stay with the editor's caret.
      // The row is worked out before key is cleared, as the direction comes from it.
      if (key == VK_UP || key == VK_DOWN) {
        const int row = row_ + (key == VK_UP ? -1 : 1);
        key = 0;
        SelectCell(col_, row);
      }
    };
  }
  const TRect r = CellRect(col_, row_);
  editor_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // The editor may already be visible here, and without the flag loading the cell would be
  // reported as an edit.
  updating_ = true;
  editor_->SetText(Cell(col_, row_));
  updating_ = false;
  editor_->Show();
  editor_->SetFocus();
  editor_->SelectAll();
}

void TStringGrid::HideEditor() {
  if (!EditorMode()) return;
  // Asked before hiding, which can take the focus away. The grid then takes it over so that the
  // arrow keys keep working.
  const bool hadFocus = editor_->Focused();
  editor_->Hide();
  if (hadFocus && HandleAllocated()) SetFocus();
  Invalidate();
}

void TStringGrid::EditorChanged() {
  if (updating_ || !EditorMode()) return;
  const std::string text = editor_->Text();
  // Stored before the handler runs, so the handler can read the cell or rewrite it with SetCell;
  // the local copy keeps its Value argument unchanged meanwhile.
  cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = text;
  if (OnSetEditText) OnSetEditText(this, col_, row_, text);
}

void TStringGrid::PostEditorKey(WORD vk) {
  if (!editor_ || !editor_->HandleAllocated()) return;
  // A key message carries the repeat count in the low word and the scan code from bit 16; the
  // release also sets bits 30 and 31. For scan code 0x4F the press is 0x004F0001 and the release
  // 0xC04F0001.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageA(editor_->Handle(), WM_KEYDOWN, vk, 1 | scan);
  PostMessageA(editor_->Handle(), WM_KEYUP, vk, 1 | scan | (LPARAM{3} << 30));
}

void TStringGrid::Paint() {
  TCanvas* c = Canvas();
  // The cells leave their one-pixel gaps uncovered, so this silver ground shows through as the
  // grid lines.
  c->Brush()->SetColor(clSilver);
  c->FillRect(ClientRect());
  for (int r = 0; r < rows_; ++r) {
    for (int col = 0; col < cols_; ++col) {
      const TRect cell = CellRect(col, r);
      const bool fixed = r < fixedRows_ || col < fixedCols_;
      const bool selected = !fixed && r == row_ && col == col_;
      c->Brush()->SetColor(fixed ? clBtnFace : selected ? clHighlight : clWindow);
      c->FillRect(cell);
      c->Font()->SetColor(selected ? clHighlightText : clWindowText);
      SetBkMode(c->Handle(), TRANSPARENT);
      c->TextRect(cell, cell.Left + 2, cell.Top + 2, cells_[static_cast<size_t>(r)][static_cast<size_t>(col)]);
    }
  }
}

void TStringGrid::WndProc(TMessage& m) {
  // The message number is registered at run time, so it can't be a case label below.
  if (m.Msg == ui::StringGridMessage()) {
    const int col = LOWORD(m.LParam), row = HIWORD(m.LParam);
    switch (m.WParam) {
      case 0:
        m.Result = rows_;
        return;
      case 1:
        m.Result = cols_;
        return;
      case 2: {
        const std::string text = Cell(col, row);
        // A pointer would mean nothing in the asking process, whereas window text can be fetched
        // from there.
        SetWindowTextA(hwnd_, text.c_str());
        m.Result = static_cast<LRESULT>(text.size());
        return;
      }
      case 3:
        m.Result = EditorMode() ? MAKELRESULT(col_, row_) : -1;
        return;
      case 4: {
        // CellRect doesn't check its column. LOWORD and HIWORD can't be negative, so the upper
        // bounds are enough.
        if (col >= cols_ || row >= rows_) {
          m.Result = -1;
          return;
        }
        const TRect r = CellRect(col, row);
        m.Result = MAKELRESULT((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        return;
      }
      default:
        m.Result = 0;
        return;
    }
  }
  switch (m.Msg) {
    case WM_LBUTTONDOWN: {
      int col = 0, row = 0;
      if (CellAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), &col, &row)) {
        // A visible editor keeps the focus, so a click that SelectCell refuses doesn't interrupt
        // typing.
        if (!EditorMode()) SetFocus();
        SelectCell(col, row);
      }
      break;
    }
    case WM_GETDLGCODE:
      // Without this, dialog keyboard handling would use the arrows to move between controls.
      m.Result = DLGC_WANTARROWS;
      return;
    case WM_KEYDOWN: {
      int col = col_, row = row_;
      switch (m.WParam) {
        case VK_UP:
          --row;
          break;
        case VK_DOWN:
          ++row;
          break;
        case VK_LEFT:
          --col;
          break;
        case VK_RIGHT:
          ++col;
          break;
        default:
          break;
      }
      if (col != col_ || row != row_) SelectCell(col, row);
      break;
    }
    default:
      break;
  }
  TCustomControl::WndProc(m);
}
