// A two-column grid as a password list builds one: names in column 0, column
// 1 edited in place behind a mask of "*", the characters kept apart and shown
// in a label below, the caret put at the end after each change.
#include <string>
#include <vector>

#include "ui/stringgrid.h"
#include "ui/ui.h"

namespace {

constexpr int kRows = 4;

class TGridDemo : public TForm {
 public:
  explicit TGridDemo(TComponent* owner) : TForm(owner, "TGridDemo") {
    SetCaption("Grid demo");
    SetBounds(20, 20, 360, 260);
    Grid = new TStringGrid(this);
    Grid->SetParent(this);
    Grid->SetCtlId(101);
    Grid->SetBounds(8, 8, 300, 120);
    Grid->SetColCount(2);
    Grid->SetFixedCols(0);
    Grid->SetFixedRows(1);
    Grid->SetRowCount(3);
    Grid->SetDefaultRowHeight(18);
    Grid->SetColWidth(0, 150);
    Grid->SetColWidth(1, 124);
    Grid->SetCell(0, 0, "Name");
    Grid->SetCell(1, 0, "Password");
    // More rows than the design's: the grid grows.
    Grid->SetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r) Grid->SetCell(0, r, "Host " + std::to_string(r));
    stored_.resize(kRows + 1);
    Grid->OnSelectCell = [this](TObject*, int col, int row, bool&) { Grid->SetEditing(col == 1 && row >= 1); };
    Grid->OnSetEditText = [this](TObject*, int col, int row, const std::string& v) {
      if (col != 1) return;
      std::string p;
      for (size_t k = 0; k < v.size(); ++k) p += v[k] != '*' ? v[k] : k < stored_[row].size() ? stored_[row][k] : '0';
      stored_[row] = p;
      Grid->SetCell(col, row, std::string(v.size(), '*'));
      Grid->PostEditorKey(VK_END);
      Stored->SetCaption(std::to_string(row) + ":" + p);
    };
    Stored = new TLabel(this);
    Stored->SetParent(this);
    Stored->SetCtlId(102);
    Stored->SetBounds(8, 140, 300, 16);
  }
  TStringGrid* Grid;
  TLabel* Stored;

 private:
  std::vector<std::string> stored_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::ApplicationScope forms;
  TGridDemo* form = nullptr;
  Application->Initialize();
  Application->CreateForm(form);
  Application->Run();
  return 0;
}
